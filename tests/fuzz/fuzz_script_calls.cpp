// Arbitrary bytes as an untyped script's run of calls to the library's bound
// methods: every method of every registered class, static and instance, read
// from the class database, with argument lists of any length and type, or of
// the declared types (objects of the right and of other classes, callables to
// a follower's methods), and between the calls moves of the view as a game
// moves a walking character and changes of its look (the frame look's mask
// and sharp material, the material the view wears). Properties:
// - a call whose arguments the engine's strict check refuses (count, type,
//   or an instance method without its instance) fails with the engine's
//   call error (kind, argument index, expected type), returns nothing,
//   prints nothing and makes no interface call but the argument type checks;
// - the run of the accepted calls gives the same answers (results, warnings,
//   errors) through the Variant call path as the typed path gives for the
//   arguments converted as the engine converts them (an object of another
//   class than the parameter's arrives as null), each path on a fresh world
//   of equal objects, and leaves the objects and their scripts in the same
//   state; the refused calls are never made on the typed path, so a refused
//   call that reached its method shows there too;
// - nothing leaks and no sanitizer reports (the shared entry checks leaks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "fuzz_values.hpp"
#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/json_values.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/object_queries.hpp"
#include "qm_host/recording_script.hpp"
#include "qm_host/scene.hpp"
#include "qm_host/variant_text.hpp"

namespace {

using qm::host::CallPath;
using qm::host::ExtensionClass;
using qm::host::ExtensionMethod;
using qm::host::HostObject;
using qm::host::Json;
using qm::host::PropertyDescription;
using qm::host::Variant;
using qm::host::VariantType;
using qm::test::FuzzChoices;
using qm::test::fuzz_check;

// The engine objects of a world besides the instances of the library's
// classes: a view with the hooks and properties a walking body reaches, a
// follower whose methods callables name, a frame look and a plain node; and
// a material, which looks and the view take but no call is given.
constexpr const char *kView = "view";
constexpr const char *kFollower = "follower";
constexpr const char *kLook = "look";
constexpr const char *kNode = "node";
constexpr const char *kMaterial = "material";
constexpr const char *kFollowerMethods[] = { "look", "move", "missing" };

bool has_instance_methods(const ExtensionClass &cls) {
	for (const ExtensionMethod &method : cls.methods) {
		if (!method.is_static()) {
			return true;
		}
	}
	return false;
}

// Every name a world gives to objects that calls take: one instance of each
// registered class with instance methods (named by its class), then the
// engine objects.
const std::vector<std::string> &world_names() {
	static const std::vector<std::string> names = [] {
		std::vector<std::string> made;
		for (const ExtensionClass *cls : qm::host::registered_classes()) {
			if (has_instance_methods(*cls)) {
				made.push_back(cls->name);
			}
		}
		made.insert(made.end(), { kView, kFollower, kLook, kNode });
		return made;
	}();
	return names;
}

void create_named(const std::string &name, const std::string &class_name, const Json *script) {
	HostObject *object = qm::host::instantiate(class_name);
	if (object == nullptr) {
		return; // an abstract class: its instance methods are never called
	}
	qm::host::name_object(name, *object); // takes a RefCounted object's first reference
	if (script != nullptr) {
		qm::host::RecordingScript::attach(*object, *script);
	}
}

void build_world() {
	// Showing a walk frame puts on the look and texture, so that the body
	// keeps the frame and restores it when the walk comes back to it.
	static const Json view_script = Json::parse(R"({"methods": {"_step_frame": [], "_stop_walk": [],
		"_show_walk_frame": [{"on": "view", "set": {"_frame_look": {"$object": "look"}, "_sprite_texture": {"$object": "look"}}}]},
		"properties": {"_frame_index": 0, "_frame_look": null, "_sprite_texture": null, "_feet_correction": null}})");
	static const Json follower_script = Json::parse(R"({"methods": ["look", "move"]})");
	static const Json look_script = Json::parse(R"({"properties": {"mask": {}, "sharp": null}})");
	for (const ExtensionClass *cls : qm::host::registered_classes()) {
		if (has_instance_methods(*cls)) {
			create_named(cls->name, cls->name, nullptr);
		}
	}
	create_named(kView, "Node2D", &view_script);
	// The plain node has the view's script: a method that took it for a view
	// would show in its record.
	create_named(kNode, "Node", &view_script);
	create_named(kFollower, "Object", &follower_script);
	create_named(kLook, "RefCounted", &look_script);
	create_named(kMaterial, "RefCounted", nullptr);
}

// One argument as the input gives it: a value, an object of the world, or a
// callable to one of the follower's methods; objects are found by name in
// the world the call runs in.
struct Argument {
	Variant value;
	std::string object;
	const char *callable_method = nullptr;

	Variant in_world() const {
		if (object.empty()) {
			return value;
		}
		HostObject *found = qm::host::named_object(object);
		if (callable_method != nullptr) {
			return Variant(qm::host::Callable(found->id, qm::host::StringName(callable_method)));
		}
		return Variant(found);
	}
};

// What the look shows, as a game script dresses its character: whether the
// frame look carries a mask (a non-empty Dictionary, or a value of another
// type that reads as none), and whether the look's sharp material and the
// material the view wears are the world's material or none.
struct Dressing {
	bool masked = false;
	bool mask_not_a_dictionary = false;
	bool sharp = false;
	bool worn = false;
};

// A call of a bound method, or (without a class) a move of the view or a
// change of its dressing, as a game script changes a walking character
// between the calls.
struct Call {
	const ExtensionClass *cls = nullptr;
	const ExtensionMethod *method = nullptr;
	qm::host::Vector2 view_move;
	std::optional<Dressing> dressing;
	bool null_instance = false; // an instance method's call function given no instance
	std::vector<Argument> arguments;
};

// A value of the declared type with fuzzed contents; objects of any class
// of the world (or null) for an object parameter.
Argument declared_argument(FuzzChoices &choices, VariantType type) {
	Argument made;
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			const std::size_t pick = choices.below(world_names().size() + 1);
			if (pick < world_names().size()) {
				made.object = world_names()[pick];
			} else {
				made.value = Variant(static_cast<HostObject *>(nullptr));
			}
			break;
		}
		case GDEXTENSION_VARIANT_TYPE_CALLABLE:
			if (choices.chance(224)) {
				made.object = kFollower;
				made.callable_method = kFollowerMethods[choices.below(std::size(kFollowerMethods))];
			} else {
				made.value = Variant(qm::host::Callable());
			}
			break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: {
			std::vector<std::uint8_t> bytes(choices.below(256));
			for (std::uint8_t &b : bytes) {
				b = choices.byte();
			}
			made.value = Variant(qm::host::PackedByteArray(std::move(bytes)));
			break;
		}
		default: made.value = qm::test::value_of_type(choices, type); break;
	}
	return made;
}

// A value of any type, an object or a callable, or one of the declared type.
Argument any_argument(FuzzChoices &choices, VariantType declared) {
	switch (choices.below(4)) {
		case 0: return { qm::test::any_value(choices), {}, nullptr };
		case 1: return declared_argument(choices, GDEXTENSION_VARIANT_TYPE_OBJECT);
		case 2: return declared_argument(choices, GDEXTENSION_VARIANT_TYPE_CALLABLE);
		default: return declared_argument(choices, declared);
	}
}

std::vector<Call> read_calls(FuzzChoices &choices) {
	const std::vector<ExtensionClass *> classes = qm::host::registered_classes();
	std::vector<Call> calls;
	while (!choices.done()) {
		Call call;
		const std::size_t pick = choices.below(classes.size() + 2);
		if (pick == classes.size()) {
			call.view_move = { float(choices.real()), float(choices.real()) };
			calls.push_back(std::move(call));
			continue;
		}
		if (pick == classes.size() + 1) {
			// Bit 0: masked; 1: the look's sharp material; 2: the view wears
			// the material; 3: a mask that is not a Dictionary.
			const std::uint8_t shape = choices.byte();
			call.dressing = Dressing{ (shape & 1) != 0, (shape & 8) != 0, (shape & 2) != 0, (shape & 4) != 0 };
			calls.push_back(std::move(call));
			continue;
		}
		call.cls = classes[pick];
		if (call.cls->methods.empty()) {
			continue;
		}
		call.method = &call.cls->methods[choices.below(call.cls->methods.size())];
		const std::vector<PropertyDescription> &parameters = call.method->arguments;
		const std::size_t mode = choices.below(8);
		call.null_instance = mode == 7 && !call.method->is_static();
		if (mode < 5) {
			// The declared count, mostly of the declared types.
			for (const PropertyDescription &parameter : parameters) {
				call.arguments.push_back(choices.chance(232) ? declared_argument(choices, parameter.type) : any_argument(choices, parameter.type));
			}
		} else {
			for (std::size_t i = choices.below(parameters.size() + 3); i > 0; --i) {
				const std::size_t at = call.arguments.size();
				call.arguments.push_back(any_argument(choices, at < parameters.size() ? parameters[at].type : GDEXTENSION_VARIANT_TYPE_NIL));
			}
		}
		calls.push_back(std::move(call));
	}
	return calls;
}

// The engine's checks of a call to an extension method, in its order: the
// instance, the count (default values fill missing trailing arguments), then
// each argument's type by the strict conversion check.
GDExtensionCallError expected_error(const Call &call, const std::vector<Variant> &args) {
	const ExtensionMethod &method = *call.method;
	const auto declared = static_cast<std::int32_t>(method.arguments.size());
	const auto given = static_cast<std::int32_t>(args.size());
	if (call.null_instance) {
		return { GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL, 0, 0 };
	}
	if (method.is_vararg()) {
		return { GDEXTENSION_CALL_OK, 0, 0 };
	}
	if (given > declared) {
		return { GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 0, declared };
	}
	if (given + static_cast<std::int32_t>(method.default_arguments.size()) < declared) {
		return { GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 0, declared };
	}
	for (std::int32_t i = 0; i < given; ++i) {
		const VariantType type = method.arguments[static_cast<std::size_t>(i)].type;
		if (!qm::host::can_convert_strict(args[static_cast<std::size_t>(i)].type(), type)) {
			return { GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, i, type };
		}
	}
	return { GDEXTENSION_CALL_OK, 0, 0 };
}

// The interface calls that checking a call's argument types makes; a refused
// call may make these and no other.
bool only_type_checks(const std::map<std::string, std::int64_t> &before, const std::map<std::string, std::int64_t> &after) {
	for (const auto &[name, count] : after) {
		const auto was = before.find(name);
		const bool changed = was == before.end() || was->second != count;
		if (changed && name != "variant_get_type" && name != "variant_can_convert_strict") {
			std::fprintf(stderr, "a refused call called %s\n", name.c_str());
			return false;
		}
	}
	return true;
}

// Calls the method's call function as the engine's Variant path does, with
// arguments that the engine refuses.
void check_refused(const Call &call, void *instance, const std::vector<Variant> &args, const GDExtensionCallError &expected) {
	std::vector<GDExtensionConstVariantPtr> pointers;
	for (const Variant &arg : args) {
		pointers.push_back(&arg);
	}
	const std::map<std::string, std::int64_t> calls_before = qm::host::call_counts();
	const std::size_t warnings = qm::host::messages().warnings.size();
	const std::size_t errors = qm::host::messages().errors.size();
	GDExtensionCallError error{ GDEXTENSION_CALL_OK, 0, 0 };
	Variant result;
	call.method->call(call.method->userdata, instance, pointers.data(), static_cast<GDExtensionInt>(pointers.size()), &result, &error);
	if (error.error != expected.error || error.argument != expected.argument || error.expected != expected.expected) {
		std::fprintf(stderr, "%s.%s: call error %d (argument %d, expected %d), the engine's is %d (argument %d, expected %d)\n", call.cls->name.c_str(),
				call.method->name.c_str(), error.error, error.argument, error.expected, expected.error, expected.argument, expected.expected);
		std::abort();
	}
	fuzz_check(result.is_nil());
	fuzz_check(qm::host::messages().warnings.size() == warnings && qm::host::messages().errors.size() == errors);
	fuzz_check(only_type_checks(calls_before, qm::host::call_counts()));
}

// An argument as the typed path receives it after the engine's conversion
// to the declared type: an object of another class than the parameter's
// arrives as null.
Variant as_declared(const Variant &value, const PropertyDescription &parameter) {
	if (parameter.type == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		HostObject *object = value.type() == GDEXTENSION_VARIANT_TYPE_OBJECT ? value.object() : nullptr;
		const bool fits = object != nullptr && (parameter.class_name.empty() || object->is_class(parameter.class_name));
		return Variant(fits ? object : nullptr);
	}
	return qm::host::convert_value(value, parameter.type);
}

// Methods whose result is a measured time: only its type is the same by either path.
constexpr std::string_view kMeasuredResults[] = { "BodyStep.timed_step" };

Json outcome_json(const qm::host::CallOutcome &outcome, const std::string &method) {
	const bool measured = std::find(std::begin(kMeasuredResults), std::end(kMeasuredResults), method) != std::end(kMeasuredResults);
	const Json result = measured ? Json(qm::host::variant_type_name(outcome.result.type())) : qm::host::json_from_variant(outcome.result);
	return Json{ { "result", result }, { "warnings", outcome.warnings }, { "errors", outcome.errors } };
}

// Runs one call in the current world; what it answered, as the log shows it.
Json run_call(const Call &call, CallPath path) {
	if (call.cls == nullptr) {
		HostObject *view = qm::host::named_object(kView);
		if (!call.dressing) {
			view->global_position = { view->global_position.x + call.view_move.x, view->global_position.y + call.view_move.y };
			return nullptr;
		}
		const Dressing &dressing = *call.dressing;
		const Variant material(qm::host::named_object(kMaterial));
		const Variant none(static_cast<HostObject *>(nullptr));
		qm::host::RecordingScript *look = qm::host::RecordingScript::of(*qm::host::named_object(kLook));
		const Json mask = dressing.mask_not_a_dictionary ? Json(1) : dressing.masked ? Json{ { "x", 1 } } : Json::object();
		look->assign("mask", qm::host::variant_from_json(mask));
		look->assign("sharp", dressing.sharp ? material : none);
		qm::host::set_property(*view, "material", dressing.worn ? material : none);
		return nullptr;
	}
	HostObject *target = call.method->is_static() ? nullptr : qm::host::named_object(call.cls->name);
	if (!call.method->is_static() && target == nullptr) {
		return nullptr;
	}
	std::vector<Variant> args;
	for (const Argument &argument : call.arguments) {
		args.push_back(argument.in_world());
	}
	const GDExtensionCallError expected = expected_error(call, args);
	if (expected.error != GDEXTENSION_CALL_OK) {
		if (path == CallPath::Variant) {
			check_refused(call, call.null_instance || target == nullptr ? nullptr : target->instance, args, expected);
		}
		return Json{ { "refused", expected.error } };
	}
	// A method that takes any number of arguments has no typed path: both
	// runs call it untyped, to keep the worlds equal.
	if (call.method->is_vararg()) {
		path = CallPath::Variant;
	}
	if (path == CallPath::Ptr) {
		for (std::size_t i = 0; i < args.size(); ++i) {
			args[i] = as_declared(args[i], call.method->arguments[i]);
		}
	}
	const qm::host::CallOutcome outcome = target == nullptr ? qm::host::call_static(call.cls->name, call.method->name, args, path)
															: qm::host::call_method(target, call.method->name, args, path);
	if (outcome.refused) {
		std::fprintf(stderr, "%s.%s refused: %s\n", call.cls->name.c_str(), call.method->name.c_str(), outcome.call_error.c_str());
		std::abort();
	}
	return outcome_json(outcome, call.cls->name + "." + call.method->name);
}

// What the world's objects hold after the run: the answers of the
// argument-less const methods of the library's objects, and what was called
// and set on the scripted objects, and then by one process frame of the
// library's nodes (which steps what they were given).
Json world_state() {
	Json state = Json::object();
	for (const std::string &name : world_names()) {
		HostObject *object = qm::host::named_object(name);
		if (object != nullptr && object->extension != nullptr && object->is_class("Node")) {
			qm::host::enter_tree(*object);
		}
	}
	qm::host::process_frame(0.016);
	for (const ExtensionClass *cls : qm::host::registered_classes()) {
		HostObject *target = has_instance_methods(*cls) ? qm::host::named_object(cls->name) : nullptr;
		if (target == nullptr) {
			continue;
		}
		for (const ExtensionMethod &method : cls->methods) {
			if (!method.is_static() && method.is_const() && method.arguments.empty()) {
				const std::string name = cls->name + "." + method.name;
				state[name] = outcome_json(qm::host::call_method(target, method.name, {}, CallPath::Ptr), name);
			}
		}
	}
	for (const char *name : { kView, kNode, kFollower, kLook }) {
		state[name] = qm::host::RecordingScript::of(*qm::host::named_object(name))->take_record();
	}
	HostObject *view = qm::host::named_object(kView);
	state["view.redraw_requests"] = view->redraw_requests;
	return state;
}

Json run_world(const std::vector<Call> &calls, CallPath path) {
	build_world();
	Json log = Json::array();
	for (const Call &call : calls) {
		log.push_back(run_call(call, path));
	}
	log.push_back(world_state());
	qm::host::release_named_objects();
	return log;
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	FuzzChoices choices(data, size);
	const std::vector<Call> calls = read_calls(choices);
	const Json by_variant = run_world(calls, CallPath::Variant);
	const Json by_ptr = run_world(calls, CallPath::Ptr);
	for (std::size_t i = 0; i < by_variant.size(); ++i) {
		if (by_variant[i].dump() != by_ptr[i].dump()) {
			const bool state = i == calls.size();
			std::fprintf(stderr, "%s differs by path:\n  Variant: %s\n  ptrcall: %s\n",
					state ? "the world's state" : (calls[i].cls->name + "." + calls[i].method->name).c_str(), by_variant[i].dump().c_str(), by_ptr[i].dump().c_str());
			std::abort();
		}
	}
}
