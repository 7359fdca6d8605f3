#include "qm_host/request_lines.hpp"

namespace qm::host {
namespace {

Json answer_request_line(std::string_view p_line, const RequestHandler &p_answer) {
	if (p_line.find_first_not_of(" \t\r") == std::string_view::npos) {
		return error_answer("blank line: no request");
	}
	Json request;
	try {
		request = Json::parse(p_line);
	} catch (const Json::parse_error &error) {
		// The JSON library's message quotes the bytes it read, which need
		// not be text; the answer gives the place instead.
		return error_answer("not JSON: unreadable at byte " + std::to_string(error.byte) + " (a request is one JSON object in UTF-8 on one line)");
	} catch (const Json::out_of_range &) {
		return error_answer("not JSON: a number is out of the range of a double");
	}
	if (!request.is_object() || !request.contains("id")) {
		return p_answer(request);
	}
	const Json &id = request["id"];
	if (!id.is_number() && !id.is_string()) {
		return Json{{"id", nullptr}, {"error", "\"id\" needs a number or a text"}};
	}
	Json answer = Json{{"id", id}};
	Json rest = p_answer(request);
	for (auto &[key, value] : rest.items()) {
		answer[key] = std::move(value);
	}
	return answer;
}

} // namespace

std::string answer_line(std::string_view p_line, const RequestHandler &p_answer) {
	Json answer;
	try {
		answer = answer_request_line(p_line, p_answer);
	} catch (const std::exception &) {
		answer = error_answer("the request could not be answered");
	}
	// Texts in the answer come from valid JSON or from the engine's UTF-8;
	// should one not be valid, it is written with replacement characters
	// rather than losing the line.
	return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace qm::host
