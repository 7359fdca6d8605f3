/*
 * Builds the JSON requests that would repeat a host load or a static call. Options at their
 * defaults are left out of a load request, and a call is written only if every argument survives
 * the trip through JSON text.
 */
#include "qm_host/request_forms.hpp"

namespace qm::host {
namespace {

// The value's JSON form, when reading its text back gives the same value.
std::optional<Json> exact_json(const Variant &p_value) {
	Json json = json_from_variant(p_value);
	try {
		// Goes through the dumped text, not just the Json value, because text is what a later
		// reader will parse.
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

Json load_request(const HostOptions &p_options) {
	Json options = Json::object();
	// EngineVersion{} is the default version; one of 1.2.3 would be written as "1.2.3".
	if (version_text(p_options.version) != version_text(EngineVersion{})) {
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
			// One argument without an exact form gives up the whole request, since the repeated
			// call would differ.
			return std::nullopt;
		}
		args.push_back(std::move(*json));
	}
	return Json{{"call", p_class + "." + p_method}, {"args", std::move(args)}, {"path", p_path == CallPath::Variant ? "call" : "ptrcall"}};
}

} // namespace qm::host
