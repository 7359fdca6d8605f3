/*
 * Answers JSON requests that build and drive a scene of host objects: making, calling, setting,
 * reading and freeing them, and stepping frames. answer_scene_request hands the request to
 * dispatch, which picks one handler by the keys present and gives nullopt when no key matches, so
 * the caller can tell a foreign request from a failed one. Objects are addressed by names that
 * outlast a request, so a later request can work on what an earlier "new" made. The entry point
 * then adds what was printed meanwhile to the handler's answer.
 */
#include "qm_host/scene_requests.hpp"

#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/recording_script.hpp"
#include "qm_host/requests.hpp"
#include "qm_host/scene.hpp"

namespace qm::host {
namespace {

Json error(const std::string &p_text) {
	return Json{{"error", p_text}};
}

Json result(Json p_value) {
	return Json{{"result", std::move(p_value)}};
}

// Gives null for a name that is not a string as well as for an unknown one, so callers report both
// alike through no_object, whose dump() shows the JSON as it was sent.
HostObject *live_object(const Json &p_name) {
	return p_name.is_string() ? named_object(p_name.get<std::string>()) : nullptr;
}

std::string no_object(const Json &p_name) {
	return "no live object named " + p_name.dump();
}

// The order keeps failures clean: what can be refused beforehand is checked first, then the object
// is made, then scripted, and only then named. A request that fails on the way leaves its name
// free for another try.
Json create(const Json &p_request) {
	const std::string class_name = p_request.at("new").get<std::string>();
	if (!p_request.contains("id") || !p_request.at("id").is_string()) {
		return error("\"new\" needs an \"id\" to name the object");
	}
	const std::string name = p_request.at("id").get<std::string>();
	// A name whose object is gone passes this check and can be used again.
	if (named_object(name) != nullptr) {
		return error("the name \"" + name + "\" is taken");
	}
	// Refused as the script is, before it runs.
	const std::string refusal = script_new_refusal(class_name);
	if (!refusal.empty()) {
		return Json{{"call_error", refusal}};
	}
	HostObject *object = instantiate(class_name);
	if (object == nullptr) {
		// The script's new() reports the failure after the class database's
		// own error, and gives null.
		print_error_text("Class type: '" + class_name + "' is not instantiable.");
		return error("cannot create a " + class_name);
	}
	if (p_request.contains("script")) {
		try {
			RecordingScript::attach(*object, p_request.at("script"));
		} catch (...) {
			discard_object(object); // a refused script leaves no object behind
			throw;
		}
	}
	// The name holds the object as the script's variable holds what new()
	// gave it: a RefCounted object's first reference, taken through init_ref.
	name_object(name, *object);
	return result(Json{{"$object", name}});
}

// The lambda holds both parameters by reference, so it may run only while this call lasts.
Json call_on(HostObject &p_object, const Json &p_request) {
	return answer_call_request(p_request, [&](const std::vector<Variant> &p_args, CallPath p_path) {
		return call_method(&p_object, p_request.at("call").get<std::string>(), p_args, p_path);
	});
}

// Sets engine state directly, or a script's property as the script's own
// code does (unrecorded).
Json set_on(HostObject &p_object, const Json &p_values) {
	// Values are applied one by one, so an error at a later name leaves the earlier ones set.
	for (const auto &[name, json] : p_values.items()) {
		const Variant value = variant_from_json(json);
		RecordingScript *script = RecordingScript::of(p_object);
		// The value's type is part of the match: "processing" with a value other than a bool is
		// offered to the script instead, and is an error only when the script does not take it.
		if (name == "processing" && p_object.is_class("Node") && value.type() == GDEXTENSION_VARIANT_TYPE_BOOL) {
			p_object.processing = value.as<bool>();
		} else if (name == "global_position" && p_object.is_class("Node2D") && value.type() == GDEXTENSION_VARIANT_TYPE_VECTOR2) {
			p_object.global_position = value.as<Vector2>();
		} else if (name == "material" && p_object.is_class("CanvasItem") && (value.type() == GDEXTENSION_VARIANT_TYPE_OBJECT || value.is_nil())) {
			// Going through object() turns nil and a dead object alike into a Variant of type
			// OBJECT that holds null, so the material set here is never of type NIL.
			p_object.material = Variant(value.object());
		} else if (script == nullptr || !script->assign(name, value)) {
			return error("cannot set " + name + " to " + json.dump() + " on a " + p_object.class_name());
		}
	}
	return result(nullptr);
}

// All or nothing: the first name that cannot be read drops the values gathered so far and gives an
// error.
Json get_on(HostObject &p_object, const Json &p_names) {
	Json values = Json::object();
	for (const Json &name_json : p_names) {
		const std::string name = name_json.get<std::string>();
		RecordingScript *script = RecordingScript::of(p_object);
		// The script's value is the last resort below: "material" on a CanvasItem reads the engine
		// state even when the script has a property of that name, while on a plain Node it reads
		// the script's.
		std::optional<Variant> scripted = script != nullptr ? script->get(name) : std::nullopt;
		if (name == "processing" && p_object.is_class("Node")) {
			values[name] = p_object.processing;
		} else if (name == "redraw_requests" && p_object.is_class("CanvasItem")) {
			values[name] = p_object.redraw_requests;
		} else if (name == "global_position" && p_object.is_class("Node2D")) {
			values[name] = json_from_variant(Variant(p_object.global_position));
		} else if (name == "material" && p_object.is_class("CanvasItem")) {
			values[name] = json_from_variant(p_object.material);
		} else if (scripted.has_value()) {
			values[name] = json_from_variant(*scripted);
		} else {
			return error("a " + p_object.class_name() + " has no " + name + " to get");
		}
	}
	return result(values);
}

// With more than one verb present, "call" wins over "set", and "set" over "get"; the others are
// ignored.
Json answer_on(const Json &p_request) {
	HostObject *object = live_object(p_request.at("on"));
	if (object == nullptr) {
		return error(no_object(p_request.at("on")));
	}
	if (p_request.contains("call")) {
		return call_on(*object, p_request);
	}
	if (p_request.contains("set")) {
		return set_on(*object, p_request.at("set"));
	}
	if (p_request.contains("get")) {
		return get_on(*object, p_request.at("get"));
	}
	return error("\"on\" needs \"call\", \"set\" or \"get\"");
}

Json free_named(const Json &p_name) {
	const std::string name = p_name.get<std::string>();
	// An id can outlive its object, which lets an unknown name and a second "free" get different
	// errors.
	if (named_id(name) == 0) {
		return error("no object named " + p_name.dump());
	}
	if (drop_named_reference(name)) {
		return result(nullptr);
	}
	HostObject *object = named_object(name);
	// A RefCounted object gets here when its name had no reference to drop, and is never destroyed
	// by force, since its remaining references decide when it ends.
	if (object == nullptr || object->is_ref_counted()) {
		return error(p_name.dump() + " is released already");
	}
	destroy_object(object);
	return result(nullptr);
}

// A count of zero or less steps nothing and still answers with process_frames(), but "delta" must
// be there even then, since at() throws on a missing key.
Json run_frames(const Json &p_request) {
	const int64_t count = p_request.at("frames").get<int64_t>();
	const double delta = p_request.at("delta").get<double>();
	for (int64_t i = 0; i < count; ++i) {
		process_frame(delta);
	}
	return result(process_frames());
}

Json read_record(const Json &p_name) {
	HostObject *object = live_object(p_name);
	if (object == nullptr) {
		return error(no_object(p_name));
	}
	RecordingScript *script = RecordingScript::of(*object);
	if (script == nullptr) {
		return error(p_name.dump() + " has no recording script");
	}
	return result(script->take_record());
}

// An unknown or released name is answered with false, not with an error.
Json which_alive(const Json &p_names) {
	Json alive = Json::object();
	for (const Json &name : p_names) {
		alive[name.get<std::string>()] = live_object(name) != nullptr;
	}
	return result(alive);
}

// The order of the tests decides when several keys are present: a request with "new" and "frames"
// only creates.
std::optional<Json> dispatch(const Json &p_request) {
	if (p_request.contains("new")) {
		return create(p_request);
	}
	if (p_request.contains("on")) {
		return answer_on(p_request);
	}
	if (p_request.contains("enter_tree")) {
		HostObject *node = live_object(p_request.at("enter_tree"));
		if (node == nullptr) {
			return error(no_object(p_request.at("enter_tree")));
		}
		if (!node->is_class("Node")) {
			return error("a " + node->class_name() + " is not a Node");
		}
		return enter_tree(*node) ? result(nullptr) : error(p_request.at("enter_tree").dump() + " is in the tree already");
	}
	if (p_request.contains("frames")) {
		return run_frames(p_request);
	}
	if (p_request.contains("record")) {
		return read_record(p_request.at("record"));
	}
	if (p_request.contains("free")) {
		return free_named(p_request.at("free"));
	}
	if (p_request.contains("alive")) {
		return which_alive(p_request.at("alive"));
	}
	return std::nullopt;
}

} // namespace

// The counts taken before dispatch mark where this request's messages begin: with 3 warnings
// before and 5 after, the answer gets those at index 3 and 4. This relies on the lists only
// growing meanwhile.
std::optional<Json> answer_scene_request(const Json &p_request) {
	const size_t warnings = messages().warnings.size();
	const size_t errors = messages().errors.size();
	std::optional<Json> answer = dispatch(p_request);
	// What the engine printed meanwhile goes with the answer.
	if (answer.has_value() && !answer->contains("errors")) {
		const Messages &all = messages();
		(*answer)["warnings"] = std::vector<std::string>(all.warnings.begin() + static_cast<std::ptrdiff_t>(warnings), all.warnings.end());
		(*answer)["errors"] = std::vector<std::string>(all.errors.begin() + static_cast<std::ptrdiff_t>(errors), all.errors.end());
	}
	return answer;
}

} // namespace qm::host
