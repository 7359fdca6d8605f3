// The command-line driver's requests, answered against the loaded library:
// {"call": "Class.method", "args": [...], "path": "call"|"ptrcall"} and
// {"classes": true}. Also runs cases ({"call", "args", "expect"}) for tests.
#pragma once

#include "qm_host/json_values.hpp"

#include <string>
#include <vector>

namespace qm::host {

// One answer line for one request line.
Json answer_request(const Json &p_request);
// {"error": text}, the answer to a request that cannot be carried out.
Json error_answer(const std::string &p_text);
Json describe_classes();

// Runs a case through the Variant call and through ptrcall (or only the path
// the case names) and compares each answer with "expect"; returns the failures.
std::vector<std::string> check_case(const Json &p_case);

} // namespace qm::host
