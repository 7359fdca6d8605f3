/*
 * Writes the session's load and static call requests to a file, one JSON line each; while no
 * transcript is open, the record functions do nothing.
 */
#include "qm_host/transcript.hpp"

#include "qm_host/request_forms.hpp"

#include <cstdio>
#include <filesystem>

namespace qm::host {
namespace {

std::FILE *&transcript_file() {
	static std::FILE *file = nullptr;
	return file;
}

void write_request(const Json &p_request) {
	// With the replace handler, ill-formed UTF-8 becomes U+FFFD, where dump's default would throw.
	const std::string line = p_request.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
	std::fwrite(line.data(), 1, line.size(), transcript_file());
	// Flushed per line, so requests already written survive a crash of the process.
	std::fflush(transcript_file());
}

} // namespace

bool start_transcript(const std::string &p_path) {
	stop_transcript();
	std::error_code ignored;
	// A failure here shows up when fopen fails below.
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
