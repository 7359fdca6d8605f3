// The command-line driver's requests, answered against the loaded library:
// {"call": "Class.method", "args": [...], "path": "call"|"ptrcall"},
// {"classes": true} and the scene requests (scene_requests.hpp). Also runs
// cases (a request with its "expect") for tests.
#pragma once

#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"

#include <functional>
#include <string>
#include <vector>

namespace qm::host {

// One answer line for one request line.
Json answer_request(const Json &p_request);
// Answers a call request by the given call, with the request's "args" and
// its "path" ("call", the default, or "ptrcall"): {"result": ...,
// "warnings": [...], "errors": [...]}, or {"call_error": text} when refused.
Json answer_call_request(const Json &p_request, const std::function<CallOutcome(const std::vector<Variant> &, CallPath)> &p_call);
// {"error": text}, the answer to a request that cannot be carried out.
Json error_answer(const std::string &p_text);
Json describe_classes();

// Runs a case and compares its answer with its "expect": a static method
// call through the Variant call and through ptrcall (or only the path the
// case names), any other request once; a request without "expect" must
// answer without an error, a warning or an error message. Returns the
// failures.
std::vector<std::string> check_case(const Json &p_case);
// Whether an answer is what the request's "expect" says (message lists that
// it leaves out must be empty), or, without "expect", no error and no
// message.
bool answer_is_expected(const Json &p_request, const Json &p_answer);

} // namespace qm::host
