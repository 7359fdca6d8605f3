#include "qm_host/request_lines.hpp"

#include "qm_host/unicode.hpp"

#include <cstdio>

namespace qm::host {
namespace {

// Bytes as hex pairs, "e2 82".
std::string hex_bytes(std::string_view p_bytes) {
	std::string out;
	for (const char c : p_bytes) {
		char pair[4];
		std::snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned char>(c));
		if (!out.empty()) {
			out += ' ';
		}
		out += pair;
	}
	return out;
}

std::string not_json_text(size_t p_byte) {
	return "not JSON: unreadable at byte " + std::to_string(p_byte) + " (a request is one JSON object in UTF-8 on one line)";
}

Json answer_request_line(std::string_view p_line, const RequestHandler &p_answer) {
	if (p_line.find_first_not_of(" \t\r") == std::string_view::npos) {
		return error_answer("blank line: no request");
	}
	// The line is checked as UTF-8 before it is read as JSON, so that the
	// answer says what is wrong with its bytes and where (offsets count
	// from 0).
	Utf8Flaw flaw;
	if (find_utf8_flaw(p_line, flaw)) {
		return error_answer("not UTF-8: at byte offset " + std::to_string(flaw.offset) + ", " + hex_bytes(flaw.bytes) + " is not a UTF-8 character");
	}
	Json request;
	try {
		request = Json::parse(p_line);
	} catch (const Json::parse_error &error) {
		// The JSON library's message quotes what it read; the answer gives
		// the place instead.
		return error_answer(not_json_text(error.byte));
	} catch (const Json::out_of_range &) {
		return error_answer("not JSON: a number is out of the range of a double");
	}
	// The JSON library refuses every raw control character outside a text's
	// escapes but NUL, which it takes for the end of its input: what follows
	// a NUL after a whole value would go unread. Its place is counted as the
	// library counts the others (the first byte is byte 1).
	if (const size_t nul = p_line.find('\0'); nul != std::string_view::npos) {
		return error_answer(not_json_text(nul + 1));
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

Json read_request_line(std::string_view p_line) {
	if (p_line.find('\0') != std::string_view::npos) {
		return Json(Json::value_t::discarded);
	}
	return Json::parse(p_line, nullptr, false);
}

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
