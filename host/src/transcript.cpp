#include "qm_host/transcript.hpp"

#include <cstdio>
#include <filesystem>

namespace qm::host {
namespace {

std::FILE *&transcript_file() {
	static std::FILE *file = nullptr;
	return file;
}

void write_request(const Json &p_request) {
	std::FILE *file = transcript_file();
	if (file == nullptr) {
		return;
	}
	const std::string line = p_request.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
	std::fwrite(line.data(), 1, line.size(), file);
	std::fflush(file);
}

// The value's JSON form, when reading its text back gives the same value.
std::optional<Json> exact_json(const Variant &p_value) {
	Json json = json_from_variant(p_value);
	try {
		const Variant back = variant_from_json(Json::parse(json.dump()));
		if (back.type() == p_value.type() && same_value(back, p_value)) {
			return json;
		}
	} catch (const JsonValueError &) {
	} catch (const Json::exception &) {
	}
	return std::nullopt;
}

std::string version_text(const EngineVersion &p_version) {
	return std::to_string(p_version.major) + "." + std::to_string(p_version.minor) + "." + std::to_string(p_version.patch);
}

} // namespace

bool start_transcript(const std::string &p_path) {
	stop_transcript();
	std::error_code ignored;
	std::filesystem::create_directories(std::filesystem::path(p_path).parent_path(), ignored);
	transcript_file() = std::fopen(p_path.c_str(), "wb");
	return transcript_file() != nullptr;
}

void stop_transcript() {
	if (transcript_file() != nullptr) {
		std::fclose(transcript_file());
		transcript_file() = nullptr;
	}
}

Json load_request(const HostOptions &p_options) {
	Json options = Json::object();
	const EngineVersion standard;
	if (version_text(p_options.version) != version_text(standard)) {
		options["engine_version"] = version_text(p_options.version);
	}
	if (!p_options.withheld.empty()) {
		options["withhold"] = p_options.withheld;
	}
	if (p_options.legacy_interface) {
		options["legacy_interface"] = true;
	}
	return Json{{"load", options}};
}

std::optional<Json> static_call_request(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path) {
	Json args = Json::array();
	for (const Variant &arg : p_args) {
		std::optional<Json> json = exact_json(arg);
		if (!json) {
			return std::nullopt;
		}
		args.push_back(std::move(*json));
	}
	return Json{{"call", p_class + "." + p_method}, {"args", std::move(args)}, {"path", p_path == CallPath::Variant ? "call" : "ptrcall"}};
}

void record_load(const HostOptions &p_options) {
	if (transcript_file() != nullptr) {
		write_request(load_request(p_options));
	}
}

void record_static_call(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path) {
	if (transcript_file() == nullptr) {
		return;
	}
	if (std::optional<Json> request = static_call_request(p_class, p_method, p_args, p_path)) {
		write_request(*request);
	}
}

} // namespace qm::host
