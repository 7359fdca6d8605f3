/*
 * Answers JSON requests and checks the answers against what a test case expects. answer_request
 * tries the scene requests first, then static calls and the class listing, and turns JSON
 * exceptions and bad values into error answers. answer_call_request does the part common to calls:
 * it reads the arguments and path, runs the call it is given and shapes the outcome. check_case
 * runs a case through answer_request, a static call once for each call path unless the case names
 * one, and returns a text for each mismatch.
 */
#include "qm_host/requests.hpp"

#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/scene_requests.hpp"

namespace qm::host {
namespace {

// A request that the checks let through but that still does not fit, in
// this driver's words rather than the JSON library's.
std::string malformed_request_text(const nlohmann::json::exception &p_error) {
	// Told apart by the exception's class, as the library's own text is not passed on.
	if (dynamic_cast<const nlohmann::json::type_error *>(&p_error) != nullptr) {
		return "malformed request: a field holds the wrong type of value";
	}
	if (dynamic_cast<const nlohmann::json::out_of_range *>(&p_error) != nullptr) {
		return "malformed request: a field it needs is missing";
	}
	return "malformed request";
}

// The request must contain "call": indexing a const Json by a missing key is undefined.
// answer_request checks this first.
Json answer_call(const Json &p_request) {
	const Json &call = p_request["call"];
	// The last dot splits the name, so "A.B.run" is method "run" of class "A.B".
	const size_t dot = call.is_string() ? call.get_ref<const std::string &>().rfind('.') : std::string::npos;
	if (dot == std::string::npos) {
		return error_answer("\"call\" needs Class.method");
	}
	const std::string &target = call.get_ref<const std::string &>();
	return answer_call_request(p_request, [&](const std::vector<Variant> &p_args, CallPath p_path) {
		return call_static(target.substr(0, dot), target.substr(dot + 1), p_args, p_path);
	});
}

} // namespace

Json error_answer(const std::string &p_text) {
	return Json{{"error", p_text}};
}

Json answer_call_request(const Json &p_request, const std::function<CallOutcome(const std::vector<Variant> &, CallPath)> &p_call) {
	std::vector<Variant> args;
	if (p_request.contains("args")) {
		const Json &values = p_request["args"];
		if (!values.is_array()) {
			return error_answer("\"args\" needs an array of values");
		}
		for (const Json &arg : values) {
			// A value that cannot be converted throws, and answer_request turns that into a "bad
			// value" answer before the call is made.
			args.push_back(variant_from_json(arg));
		}
	}
	const Json path = p_request.contains("path") ? p_request["path"] : Json("call");
	if (path != "call" && path != "ptrcall") {
		return error_answer("\"path\" is \"call\" or \"ptrcall\"");
	}
	// The counter is a running total, so the difference is what this call used: 10 before and 13
	// after gives 3. The arguments are converted earlier and the result later, which keeps both
	// out of the count.
	const int64_t calls_before = total_call_count();
	const CallOutcome outcome = p_call(args, path == "call" ? CallPath::Variant : CallPath::Ptr);
	const int64_t interface_calls = total_call_count() - calls_before;
	// A refused call has no result to report, only the reason.
	if (outcome.refused) {
		return Json{{"call_error", outcome.call_error}, {"interface_calls", interface_calls}};
	}
	return Json{{"result", json_from_variant(outcome.result)}, {"warnings", outcome.warnings}, {"errors", outcome.errors}, {"interface_calls", interface_calls}};
}

Json describe_classes() {
	Json classes = Json::array();
	for (const ExtensionClass *cls : registered_classes()) {
		Json methods = Json::array();
		for (const ExtensionMethod &method : cls->methods) {
			Json args = Json::array();
			for (const PropertyDescription &arg : method.arguments) {
				args.push_back(arg.name);
			}
			methods.push_back(Json{{"name", method.name}, {"args", args}, {"static", method.is_static()}, {"const", method.is_const()}});
		}
		Json constants = Json::array();
		for (const ExtensionConstant &constant : cls->constants) {
			constants.push_back(Json{{"enum", constant.enum_name}, {"name", constant.name}, {"value", constant.value}, {"bitfield", constant.bitfield}});
		}
		classes.push_back(Json{{"name", cls->name}, {"parent", cls->parent}, {"abstract", cls->is_abstract()}, {"methods", methods}, {"constants", constants}});
	}
	return classes;
}

Json answer_request(const Json &p_request) {
	try {
		if (!p_request.is_object()) {
			return error_answer("a request is a JSON object");
		}
		// No value means that this is not a scene request, and the checks below go on.
		if (std::optional<Json> answer = answer_scene_request(p_request)) {
			return *answer;
		}
		if (p_request.contains("call")) {
			return answer_call(p_request);
		}
		if (p_request.contains("classes")) {
			if (!p_request["classes"].is_boolean()) {
				return error_answer("\"classes\" needs true or false");
			}
			// "classes": false asks for nothing and ends as an unknown request.
			if (p_request["classes"].get<bool>()) {
				return Json{{"result", describe_classes()}, {"warnings", Json::array()}, {"errors", Json::array()}};
			}
		}
		return error_answer("unknown request");
	} catch (const JsonValueError &error) {
		return error_answer(std::string("bad value: ") + error.what());
	} catch (const nlohmann::json::exception &error) {
		return error_answer(malformed_request_text(error));
	}
}

namespace {

// The answer as an expectation sees it: message lists that the expectation
// leaves out are dropped when they are empty, and the count of interface
// calls whatever it is.
Json as_expected_sees(const Json &p_expect, Json p_answer) {
	for (const char *key : {"warnings", "errors"}) {
		if (!p_expect.contains(key) && p_answer.contains(key) && p_answer[key].empty()) {
			p_answer.erase(key);
		}
	}
	// The count is compared only when the expectation names it, so other cases do not break when
	// it changes.
	if (!p_expect.contains("interface_calls")) {
		p_answer.erase("interface_calls");
	}
	return p_answer;
}

// A static method call, which a case runs through both call paths.
bool is_static_call(const Json &p_case) {
	return p_case.contains("call") && !p_case.contains("on");
}

} // namespace

// With an "expect", the answer must equal it in full once the unmentioned empty lists and the
// count are dropped. {"result": 3} accepts a result of 3 with empty warnings, but not the same
// result with a warning in it.
bool answer_is_expected(const Json &p_request, const Json &p_answer) {
	if (p_request.contains("expect")) {
		return as_expected_sees(p_request.at("expect"), p_answer) == p_request.at("expect");
	}
	if (p_answer.contains("error") || p_answer.contains("call_error")) {
		return false;
	}
	// A message nobody asked for fails the request as an error would: a
	// request that expects one says so in its "expect".
	for (const char *key : {"warnings", "errors"}) {
		if (p_answer.contains(key) && !p_answer[key].empty()) {
			return false;
		}
	}
	return true;
}

// An empty list means that the case passed.
std::vector<std::string> check_case(const Json &p_case) {
	std::vector<std::string> failures;
	if (!is_static_call(p_case)) {
		Json request = p_case;
		// The expectation is for the check alone and is not part of the request that is sent.
		request.erase("expect");
		const Json answer = answer_request(request);
		if (!answer_is_expected(p_case, answer)) {
			failures.push_back(request.dump() + ": expected " + p_case.value("expect", Json("no error and no message")).dump() + ", got " + answer.dump());
		}
		return failures;
	}
	std::vector<std::string> paths;
	if (p_case.contains("path")) {
		paths.push_back(p_case.at("path").get<std::string>());
	} else {
		// Without a "path" the case has to hold for both ways of calling, and each can add its own
		// failure.
		paths = {"call", "ptrcall"};
	}
	for (const std::string &path : paths) {
		Json request = p_case;
		request.erase("expect");
		request["path"] = path;
		const Json answer = answer_request(request);
		if (!p_case.contains("expect")) {
			if (!answer_is_expected(p_case, answer)) {
				failures.push_back(p_case.at("call").get<std::string>() + " by " + path + ": expected no error and no message, got " + answer.dump());
			}
			continue;
		}
		const Json &expect = p_case.at("expect");
		// Typed and untyped scripts word refusals differently: a case names
		// the Variant path's text, and the ptrcall path need only refuse too.
		if (path == "ptrcall" && expect.contains("call_error") && answer.contains("call_error")) {
			// Only the wording is excused here: a ptrcall that succeeds where a refusal is
			// expected still reaches the comparison below and fails.
			continue;
		}
		if (as_expected_sees(expect, answer) != expect) {
			failures.push_back(p_case.at("call").get<std::string>() + " by " + path + ": expected " + expect.dump() + ", got " + answer.dump());
		}
	}
	return failures;
}

} // namespace qm::host
