#include "qm_host/requests.hpp"

#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/ledger.hpp"

namespace qm::host {
namespace {

Json answer_call(const Json &p_request) {
	const Json &call = p_request["call"];
	const size_t dot = call.is_string() ? call.get_ref<const std::string &>().rfind('.') : std::string::npos;
	if (dot == std::string::npos) {
		return error_answer("\"call\" needs Class.method");
	}
	const std::string &target = call.get_ref<const std::string &>();
	std::vector<Variant> args;
	if (p_request.contains("args")) {
		const Json &values = p_request["args"];
		if (!values.is_array()) {
			return error_answer("\"args\" needs an array of values");
		}
		for (const Json &arg : values) {
			args.push_back(variant_from_json(arg));
		}
	}
	const Json path = p_request.contains("path") ? p_request["path"] : Json("call");
	if (path != "call" && path != "ptrcall") {
		return error_answer("\"path\" is \"call\" or \"ptrcall\"");
	}
	const int64_t calls_before = total_call_count();
	const CallOutcome outcome = call_static(target.substr(0, dot), target.substr(dot + 1), args, path == "call" ? CallPath::Variant : CallPath::Ptr);
	const int64_t interface_calls = total_call_count() - calls_before;
	if (outcome.refused) {
		return Json{{"call_error", outcome.call_error}, {"interface_calls", interface_calls}};
	}
	return Json{{"result", json_from_variant(outcome.result)}, {"warnings", outcome.warnings}, {"errors", outcome.errors}, {"interface_calls", interface_calls}};
}

// A request that the checks above let through but that still does not
// fit, in this driver's words rather than the JSON library's.
std::string malformed_request_text(const nlohmann::json::exception &p_error) {
	if (dynamic_cast<const nlohmann::json::type_error *>(&p_error) != nullptr) {
		return "malformed request: a field holds the wrong type of value";
	}
	if (dynamic_cast<const nlohmann::json::out_of_range *>(&p_error) != nullptr) {
		return "malformed request: a field it needs is missing";
	}
	return "malformed request";
}

} // namespace

Json error_answer(const std::string &p_text) {
	return Json{{"error", p_text}};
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
		if (p_request.contains("call")) {
			return answer_call(p_request);
		}
		if (p_request.contains("classes")) {
			if (!p_request["classes"].is_boolean()) {
				return error_answer("\"classes\" needs true or false");
			}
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

std::vector<std::string> check_case(const Json &p_case) {
	std::vector<std::string> failures;
	std::vector<std::string> paths;
	if (p_case.contains("path")) {
		paths.push_back(p_case.at("path").get<std::string>());
	} else {
		paths = {"call", "ptrcall"};
	}
	const Json expect = p_case.at("expect");
	for (const std::string &path : paths) {
		Json request = p_case;
		request.erase("expect");
		request["path"] = path;
		const Json answer = answer_request(request);
		Json compared = answer;
		// An expectation may leave out the message lists when they are empty,
		// and the call count whatever it is.
		for (const char *key : {"warnings", "errors"}) {
			if (!expect.contains(key) && compared.contains(key) && compared[key].empty()) {
				compared.erase(key);
			}
		}
		if (!expect.contains("interface_calls")) {
			compared.erase("interface_calls");
		}
		// Typed and untyped scripts word refusals differently: a case names
		// the Variant path's text, and the ptrcall path need only refuse too.
		if (path == "ptrcall" && expect.contains("call_error") && compared.contains("call_error")) {
			continue;
		}
		if (compared != expect) {
			failures.push_back(p_case.at("call").get<std::string>() + " by " + path + ": expected " + expect.dump() + ", got " + answer.dump());
		}
	}
	return failures;
}

} // namespace qm::host
