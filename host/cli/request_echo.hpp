// qmhost --echo: a request table read along with its answers. Before each
// answer comes its request's "note", as lines "# note" after a blank line,
// or, for a request without one, the request line itself as "> request".
// Answers stay one line each, so a program can still pick them out (every
// other line is blank or starts with '#' or '>').
#pragma once

#include <string>
#include <string_view>

namespace qm::cli {

// What --echo prints before the answer to p_line, each line ended.
std::string request_echo(std::string_view p_line);

} // namespace qm::cli
