// Request lines as the command-line driver reads them: whatever bytes a line
// holds, it gets one JSON line back. A request object may carry an "id"
// (a number or a text), which its answer repeats first.
#pragma once

#include "qm_host/requests.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace qm::host {

using RequestHandler = std::function<Json(const Json &p_request)>;

// The answer to one line (without its end of line), as one line of JSON.
// A blank line, a line that is not JSON and a malformed request are
// answered with {"error": ...}. Never throws.
std::string answer_line(std::string_view p_line, const RequestHandler &p_answer = answer_request);

// The JSON value a line holds, as answer_line reads it: a discarded value
// when the line is not JSON, such as one with a raw NUL byte anywhere.
Json read_request_line(std::string_view p_line);

} // namespace qm::host
