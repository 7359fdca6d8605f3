// Arbitrary lines into the request handler of qmhost, with the library
// loaded: malformed JSON, deep nesting, huge numbers, bad "$" values, wrong
// field types. Every line must get exactly one answer, a one-line JSON object
// of one of the three shapes (result, call_error, error), with the request's
// "id" first when it gave a valid one, and no other id.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "in_process_library.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/request_lines.hpp"

namespace {

using qm::host::Json;
using qm::test::fuzz_check;

// The id the answer must repeat, when the line is a request object with one.
// JSON allows no raw NUL byte, which the JSON library alone would take for
// the end of the line: a line with one is not a request, whatever its start.
Json expected_id(std::string_view line) {
	if (line.find('\0') != std::string_view::npos) {
		return Json();
	}
	const Json request = Json::parse(line, nullptr, false);
	if (request.is_discarded() || !request.is_object() || !request.contains("id")) {
		return Json();
	}
	const Json &id = request["id"];
	return id.is_number() || id.is_string() ? id : Json();
}

void check_answer(std::string_view line) {
	const std::string answer_text = qm::host::answer_line(line);
	fuzz_check(answer_text.find('\n') == std::string::npos);
	const Json answer = Json::parse(answer_text, nullptr, false);
	fuzz_check(!answer.is_discarded() && answer.is_object());
	const int shapes = int(answer.contains("result")) + int(answer.contains("call_error")) + int(answer.contains("error"));
	fuzz_check(shapes == 1);
	if (answer.contains("result")) {
		fuzz_check(answer.contains("warnings") && answer.at("warnings").is_array());
		fuzz_check(answer.contains("errors") && answer.at("errors").is_array());
	}
	const Json id = expected_id(line);
	if (!id.is_null()) {
		fuzz_check(answer.begin().key() == "id" && answer.at("id") == id);
	} else {
		fuzz_check(!answer.contains("id") || answer.at("id").is_null());
	}
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	std::string_view input(reinterpret_cast<const char *>(data), size);
	while (!input.empty()) {
		const size_t end = input.find('\n');
		check_answer(input.substr(0, end));
		input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
	}
}
