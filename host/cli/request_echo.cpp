#include "request_echo.hpp"

#include "qm_host/request_lines.hpp"

namespace qm::cli {
namespace {

// One echoed line: the mark, then the text after a space when there is any.
std::string marked(char p_mark, std::string_view p_text) {
	std::string out(1, p_mark);
	if (!p_text.empty()) {
		out += ' ';
		out += p_text;
	}
	out += '\n';
	return out;
}

} // namespace

std::string request_echo(std::string_view p_line) {
	const host::Json request = host::read_request_line(p_line);
	if (request.is_object() && request.contains("note") && request["note"].is_string()) {
		// A note of several lines keeps each one marked.
		std::string out = "\n";
		std::string_view note = request["note"].get_ref<const std::string &>();
		for (size_t end = note.find('\n'); end != std::string_view::npos; end = note.find('\n')) {
			out += marked('#', note.substr(0, end));
			note.remove_prefix(end + 1);
		}
		return out + marked('#', note);
	}
	if (!p_line.empty() && p_line.back() == '\r') {
		p_line.remove_suffix(1);
	}
	return marked('>', p_line);
}

} // namespace qm::cli
