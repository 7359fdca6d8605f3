/*
 * Calls extension and engine methods the way a script would, either with Variants or with raw
 * typed pointers, and returns each call's result, refusal text and messages as one outcome. An
 * entry call finds the method, then hands it to the extension's call function, to its ptrcall, or
 * to the engine method table. Typed calls are first checked as a script compiler would check them,
 * and fall back to the call function when an argument does not go in unchanged. Both routes write
 * to the one global message log, so each call measures the log before and after itself. The
 * both-ways entries run the two routes in turn and describe the first difference found.
 */
#include "qm_host/calls.hpp"

#include "qm_host/class_db.hpp"
#include "qm_host/transcript.hpp"
#include "qm_host/variant_text.hpp"

namespace qm::host {
namespace {

// A single bit (1 << 17), tested with & because a usage mask can hold other flags too.
constexpr uint32_t kUsageNilIsVariant = 131072;

// Converts item by item and does not fail: an item that is not a number becomes zero in an integer
// array. The cast to the element type drops high bits, so 300 put into an 8-bit element becomes
// 44.
template <class P>
P packed_from_array(const Array &p_array) {
	std::vector<typename P::value_type> values;
	for (const Variant &item : p_array.items()) {
		const Variant converted = convert_value(item, std::is_same_v<typename P::value_type, String> ? GDEXTENSION_VARIANT_TYPE_STRING : GDEXTENSION_VARIANT_TYPE_INT);
		if constexpr (std::is_same_v<typename P::value_type, String>) {
			values.push_back(converted.as<String>());
		} else {
			values.push_back(static_cast<typename P::value_type>(converted.as<int64_t>()));
		}
	}
	return P(std::move(values));
}

// Integer elements are widened to int64_t, so the resulting Array holds plain INT values whatever
// the packed width was.
template <class P>
Array array_from_packed(const P &p_packed) {
	Array out;
	for (const auto &item : p_packed.values()) {
		if constexpr (std::is_same_v<typename P::value_type, String>) {
			out.push_back(Variant(item));
		} else {
			out.push_back(Variant(static_cast<int64_t>(item)));
		}
	}
	return out;
}

// The type name a script shows for a declared argument.
std::string declared_type_name(const PropertyDescription &p_info) {
	if (p_info.type == GDEXTENSION_VARIANT_TYPE_OBJECT && !p_info.class_name.empty()) {
		return p_info.class_name;
	}
	// NIL as a declared type means that the parameter takes anything, not that it takes null.
	if (p_info.type == GDEXTENSION_VARIANT_TYPE_NIL) {
		return "Variant";
	}
	return variant_type_name(p_info.type);
}

// Names the value as an error message should: an object by its run-time class, and both a nil and
// an object value holding no object as "null".
std::string value_type_name(const Variant &p_value) {
	if (p_value.type() == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		HostObject *object = p_value.object();
		return object ? object->class_name() : std::string("null");
	}
	if (p_value.is_nil()) {
		return "null";
	}
	return variant_type_name(p_value.type());
}

// Also applied to return values, where a match means that the ptrcall writes a whole Variant.
bool is_variant_parameter(const PropertyDescription &p_info) {
	return p_info.type == GDEXTENSION_VARIANT_TYPE_NIL || (p_info.usage & kUsageNilIsVariant);
}

// An object argument of the parameter's class or one derived from it (a
// null object too: a typed variable that holds none).
bool object_fits(const PropertyDescription &p_info, const Variant &p_value) {
	HostObject *object = p_value.object();
	return object == nullptr || p_info.class_name.empty() || object->is_class(p_info.class_name);
}

// What a typed script's compiler accepts for a parameter of a declared type:
// a value of that type or one the engine converts to it strictly (int to
// float, float to int, bool to int, StringName to String, Array to a packed
// array, ...); for an object parameter null, an object of the class, or one
// of a base class, whose class is then left to the run.
bool typed_script_accepts(const PropertyDescription &p_info, const Variant &p_value) {
	if (is_variant_parameter(p_info)) {
		return true;
	}
	const VariantType from = p_value.type();
	if (p_info.type == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		// Null is accepted here but does not count as passed as is, so such a call ends up in the
		// method's call function.
		if (from == GDEXTENSION_VARIANT_TYPE_NIL) {
			return true;
		}
		if (from != GDEXTENSION_VARIANT_TYPE_OBJECT) {
			return false;
		}
		// The second test looks the other way round: with a parameter of class B derived from A,
		// an A object is accepted because a variable typed A might have held a B. The object
		// cannot be null there, since object_fits has already returned true for null.
		return object_fits(p_info, p_value) || class_inherits(p_info.class_name, p_value.object()->class_name());
	}
	return can_convert_strict(from, p_info.type);
}

// Whether a typed script passes the argument as it is: a value of the
// declared type itself. Only a call whose every argument is passed as it is
// (and none left to its default) goes through ptrcall; any other typed call
// is compiled as the untyped one, through the method's call function.
bool passed_as_is(const PropertyDescription &p_info, const Variant &p_value) {
	// A single Variant parameter is therefore enough to send the whole typed call through the call
	// function.
	if (is_variant_parameter(p_info)) {
		return false;
	}
	if (p_info.type == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		return p_value.type() == GDEXTENSION_VARIANT_TYPE_OBJECT && object_fits(p_info, p_value);
	}
	return p_value.type() == p_info.type;
}

bool returns_reference(const ExtensionMethod &p_method) {
	if (p_method.return_info.type != GDEXTENSION_VARIANT_TYPE_OBJECT || p_method.return_info.class_name.empty()) {
		return false;
	}
	// The lookup goes through the native base, so the answer for a class depends on whether the
	// engine class beneath it is reference counted.
	const EngineClass *base = native_base(p_method.return_info.class_name);
	return base != nullptr && base->ref_counted;
}

// Remembers the log lengths when constructed, and finish copies what was added since. With 3
// warnings at the start and 5 at the end, entries 3 and 4 are copied. It must be created before
// the call, and the log must not shrink in between, or the start offset would lie past the end.
struct Capture {
	size_t warnings = messages().warnings.size();
	size_t errors = messages().errors.size();

	void finish(CallOutcome &r_outcome) const {
		const Messages &all = messages();
		r_outcome.warnings.assign(all.warnings.begin() + static_cast<std::ptrdiff_t>(warnings), all.warnings.end());
		r_outcome.errors.assign(all.errors.begin() + static_cast<std::ptrdiff_t>(errors), all.errors.end());
	}
};

// The pointers borrow from p_args, which must stay alive and unresized while they are in use.
std::vector<const Variant *> pointers_to(const std::vector<Variant> &p_args) {
	std::vector<const Variant *> out;
	for (const Variant &arg : p_args) {
		out.push_back(&arg);
	}
	return out;
}

// For calls that are turned down before anything runs, so the outcome carries no warnings or
// errors.
CallOutcome refuse(std::string p_text) {
	CallOutcome out;
	out.refused = true;
	out.call_error = std::move(p_text);
	return out;
}

std::string where_text(const std::string &p_method, const std::string &p_base) {
	return "function '" + p_method + "' in base '" + p_base + "'";
}

// Used for untyped calls and for typed ones that cannot use ptrcall. p_base serves only to word
// the error; the instance is replaced by null for a static method.
CallOutcome variant_call_extension(const ExtensionMethod &p_method, void *p_instance, const std::string &p_base, const std::vector<Variant> &p_args) {
	Capture capture;
	CallOutcome out;
	const std::vector<const Variant *> args = pointers_to(p_args);
	// Preset to OK, so a method that leaves the error untouched counts as having succeeded.
	GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
	Variant ret;
	p_method.call(p_method.userdata, p_method.is_static() ? nullptr : p_instance, reinterpret_cast<const GDExtensionConstVariantPtr *>(args.data()),
			static_cast<GDExtensionInt>(args.size()), &ret, &error);
	// On an error the returned value is dropped, but messages logged during the call are still
	// collected below.
	if (error.error != GDEXTENSION_CALL_OK) {
		out.refused = true;
		out.call_error = call_error_text(where_text(p_method.name, p_base), args.data(), static_cast<int64_t>(args.size()), error);
	} else {
		out.result = std::move(ret);
	}
	capture.finish(out);
	return out;
}

// What a typed script's compiler refuses before the call is made.
std::string typed_call_refusal(const std::string &p_method, const std::vector<PropertyDescription> &p_parameters, size_t p_defaults, const std::vector<Variant> &p_args) {
	// The min keeps the unsigned subtraction from wrapping: 3 parameters with 1 default need 2
	// arguments, and 1 parameter with 2 defaults needs 0 rather than a huge number.
	const size_t required = p_parameters.size() - std::min(p_defaults, p_parameters.size());
	if (p_args.size() < required) {
		return "Too few arguments for \"" + p_method + "()\" call. Expected at least " + std::to_string(required) + " but received " + std::to_string(p_args.size()) + ".";
	}
	if (p_args.size() > p_parameters.size()) {
		return "Too many arguments for \"" + p_method + "()\" call. Expected at most " + std::to_string(p_parameters.size()) + " but received " + std::to_string(p_args.size()) + ".";
	}
	// The count checks above guarantee that p_parameters[i] exists. Only the first misfit is
	// reported, numbered from 1.
	for (size_t i = 0; i < p_args.size(); ++i) {
		if (!typed_script_accepts(p_parameters[i], p_args[i])) {
			return "Invalid argument for \"" + p_method + "()\" function: argument " + std::to_string(i + 1) + " should be \"" +
					declared_type_name(p_parameters[i]) + "\" but is \"" + value_type_name(p_args[i]) + "\".";
		}
	}
	// An empty text means that the call may go ahead.
	return {};
}

// Works in three stages: refuse what a typed script could not compile, pass the call on to
// variant_call_extension if any argument needs converting or is left out, and only then build raw
// pointers and use ptrcall.
CallOutcome ptr_call_extension(const ExtensionMethod &p_method, void *p_instance, const std::string &p_base, const std::vector<Variant> &p_args) {
	if (p_method.is_vararg() || p_method.ptrcall == nullptr) {
		return refuse("Method \"" + p_method.name + "()\" cannot be called with typed arguments (no ptrcall).");
	}
	std::string refusal = typed_call_refusal(p_method.name, p_method.arguments, p_method.default_arguments.size(), p_args);
	if (!refusal.empty()) {
		return refuse(std::move(refusal));
	}
	// An int given for a float parameter passes the check above but is not of the declared type,
	// so as_is turns false. A missing argument does the same through the count, which leaves
	// filling in defaults to the call function.
	bool as_is = p_args.size() == p_method.arguments.size();
	for (size_t i = 0; as_is && i < p_args.size(); ++i) {
		as_is = passed_as_is(p_method.arguments[i], p_args[i]);
	}
	if (!as_is) {
		return variant_call_extension(p_method, p_instance, p_base, p_args);
	}
	Capture capture;
	CallOutcome out;
	std::vector<PtrValue> values;
	values.reserve(p_args.size());
	for (size_t i = 0; i < p_args.size(); ++i) {
		values.emplace_back(p_method.arguments[i].type, p_args[i]);
	}
	// Addresses are taken only once the vector is full, because growing it could move the values
	// and leave earlier pointers dangling.
	std::vector<const void *> pointers;
	for (PtrValue &value : values) {
		pointers.push_back(value.pointer());
	}
	// NIL makes PtrValue offer its whole Variant as storage, which is what a method returning
	// Variant writes to.
	const VariantType return_type = is_variant_parameter(p_method.return_info) ? GDEXTENSION_VARIANT_TYPE_NIL : p_method.return_info.type;
	PtrValue ret(return_type);
	p_method.ptrcall(p_method.userdata, p_method.is_static() ? nullptr : p_instance, pointers.data(), p_method.has_return ? ret.pointer() : nullptr);
	if (p_method.has_return) {
		// Reading comes before the release: the result must hold its own reference first, or
		// releasing could drop the last one and free the object.
		out.result = ret.read();
		if (returns_reference(p_method) && out.result.object() != nullptr) {
			// The return storage was a reference of its own: the result now holds one.
			release_object(out.result.object());
		}
	}
	capture.finish(out);
	return out;
}

// Compares from the most basic difference to the least and stops at the first, so an int 1 against
// a float 1.0 is reported as a type difference, not a value one. Messages are compared only when
// both calls went through with equal results. Expects a fresh BothWays, as an empty difference is
// what sets agree.
void describe_difference(BothWays &r_both) {
	const CallOutcome &a = r_both.by_variant;
	const CallOutcome &b = r_both.by_ptr;
	if (a.refused != b.refused) {
		r_both.difference = "call error: \"" + a.call_error + "\" by Variant, \"" + b.call_error + "\" by ptrcall";
	} else if (a.refused) {
		// Both refused; an untyped and a typed script word the refusal differently.
	} else if (a.result.type() != b.result.type()) {
		r_both.difference = std::string("result type: ") + variant_type_name(a.result.type()) + " by Variant, " + variant_type_name(b.result.type()) + " by ptrcall";
	} else if (!same_value(a.result, b.result)) {
		r_both.difference = "result: " + stringify(a.result) + " by Variant, " + stringify(b.result) + " by ptrcall";
	} else if (a.warnings != b.warnings) {
		r_both.difference = "warnings differ";
	} else if (a.errors != b.errors) {
		r_both.difference = "errors differ";
	}
	r_both.agree = r_both.difference.empty();
}

} // namespace

bool object_has_method(HostObject &p_object, const std::string &p_method) {
	return p_object.script_methods.count(p_method) != 0 || find_extension_method(p_object.class_name(), p_method) != nullptr ||
			find_engine_method(p_object.class_name(), p_method) != nullptr;
}

// Resolves by name in a fixed order: script methods, then the extension class, then the engine
// class, so a script method hides the others. It and call_engine_method call each other when the
// method found is itself a call by name.
Variant call_object_method(HostObject &p_object, const std::string &p_method, const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error) {
	r_error = GDExtensionCallError{GDEXTENSION_CALL_OK, 0, 0};
	auto script = p_object.script_methods.find(p_method);
	if (script != p_object.script_methods.end()) {
		std::vector<Variant> args;
		for (int64_t i = 0; i < p_count; ++i) {
			// Script methods take a vector of values, so the borrowed arguments are copied.
			args.push_back(*p_args[i]);
		}
		ScriptMethod method = script->second; // the call may change the object's methods
		return method(p_object, args, r_error);
	}
	if (const ExtensionMethod *method = find_extension_method(p_object.class_name(), p_method)) {
		Variant ret;
		method->call(method->userdata, method->is_static() ? nullptr : p_object.instance, reinterpret_cast<const GDExtensionConstVariantPtr *>(p_args), p_count, &ret, &r_error);
		return ret;
	}
	const EngineMethod *method = find_engine_method(p_object.class_name(), p_method);
	// A virtual engine method is answered as if it did not exist.
	if (method == nullptr || method->is_virtual) {
		r_error.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	return call_engine_method(*method, p_object, p_args, p_count, r_error);
}

// Only the vararg case dispatches by name; other methods go through call_with_ptr_types, which
// checks and converts the arguments before the ptrcall.
Variant call_engine_method(const EngineMethod &p_method, HostObject &p_object, const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error) {
	r_error = GDExtensionCallError{GDEXTENSION_CALL_OK, 0, 0};
	if (p_method.is_vararg) { // Object.call(method, ...)
		if (p_count < 1) {
			r_error = GDExtensionCallError{GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 0, 1};
			return Variant();
		}
		const VariantType name_type = p_args[0]->type();
		// The name may come as either string type, but the error names StringName as the expected
		// one.
		if (name_type != GDEXTENSION_VARIANT_TYPE_STRING_NAME && name_type != GDEXTENSION_VARIANT_TYPE_STRING) {
			r_error = GDExtensionCallError{GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, 0, GDEXTENSION_VARIANT_TYPE_STRING_NAME};
			return Variant();
		}
		const Variant name = convert_value(*p_args[0], GDEXTENSION_VARIANT_TYPE_STRING);
		// The name is stripped before passing on: for call("add", 1, 2) the target "add" sees two
		// arguments, 1 and 2.
		return call_object_method(p_object, name.as<String>().utf8(), p_args + 1, p_count - 1, r_error);
	}
	HostObject *self = &p_object;
	// The lambda captures by reference, which holds because it is invoked before this function
	// returns.
	return call_with_ptr_types(p_method.argument_types, p_method.has_return, p_method.return_type, p_args, p_count, r_error,
			[&](const void *const *p_ptr_args, void *r_ptr_ret) { p_method.ptrcall(self, p_ptr_args, r_ptr_ret); });
}

// Has no way to report failure: a value without a conversion to the target mostly becomes zero,
// empty or the type's default. A caller that has to refuse such values must test
// can_convert_strict first, as call_with_ptr_types does.
Variant convert_value(const Variant &p_value, VariantType p_type) {
	const VariantType from = p_value.type();
	// A NIL target stands for a Variant slot, so the value is kept with its own type.
	if (from == p_type || p_type == GDEXTENSION_VARIANT_TYPE_NIL) {
		return p_value;
	}
	// Bridges bool, int and float through double; every other source type counts as 0.0.
	auto number = [&]() -> double {
		switch (from) {
			case GDEXTENSION_VARIANT_TYPE_BOOL: return p_value.as<bool>() ? 1.0 : 0.0;
			case GDEXTENSION_VARIANT_TYPE_INT: return static_cast<double>(p_value.as<int64_t>());
			case GDEXTENSION_VARIANT_TYPE_FLOAT: return p_value.as<double>();
			default: return 0.0;
		}
	};
	switch (p_type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return Variant(number() != 0.0);
		case GDEXTENSION_VARIANT_TYPE_INT:
			// An int source has already returned at the top, so 64-bit integers do not pass
			// through double here and keep all their digits.
			return from == GDEXTENSION_VARIANT_TYPE_BOOL ? Variant(int64_t(p_value.as<bool>())) : Variant(int_from_float(number()));
		// Integers beyond 2^53 can be rounded: 9007199254740993 becomes 9007199254740992.
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return Variant(number());
		case GDEXTENSION_VARIANT_TYPE_STRING:
			// A StringName gives its bare text; other types are written out by stringify.
			return from == GDEXTENSION_VARIANT_TYPE_STRING_NAME ? Variant(String(p_value.as<StringName>().text())) : Variant(String(stringify(p_value)));
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME:
			// Only a String converts; other sources give an empty name.
			return from == GDEXTENSION_VARIANT_TYPE_STRING ? Variant(StringName(std::u32string_view(p_value.as<String>().text()))) : Variant(StringName());
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return Variant(p_value.object());
		case GDEXTENSION_VARIANT_TYPE_ARRAY:
			// Just these four packed types are unpacked; another source gives an empty Array.
			switch (from) {
				case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return Variant(array_from_packed(p_value.as<PackedByteArray>()));
				case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return Variant(array_from_packed(p_value.as<PackedInt32Array>()));
				case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return Variant(array_from_packed(p_value.as<PackedInt64Array>()));
				case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: return Variant(array_from_packed(p_value.as<PackedStringArray>()));
				default: return Variant(Array());
			}
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY:
			return from == GDEXTENSION_VARIANT_TYPE_ARRAY ? Variant(packed_from_array<PackedByteArray>(p_value.as<Array>())) : Variant(PackedByteArray());
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY:
			return from == GDEXTENSION_VARIANT_TYPE_ARRAY ? Variant(packed_from_array<PackedInt32Array>(p_value.as<Array>())) : Variant(PackedInt32Array());
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY:
			return from == GDEXTENSION_VARIANT_TYPE_ARRAY ? Variant(packed_from_array<PackedInt64Array>(p_value.as<Array>())) : Variant(PackedInt64Array());
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY:
			return from == GDEXTENSION_VARIANT_TYPE_ARRAY ? Variant(packed_from_array<PackedStringArray>(p_value.as<Array>())) : Variant(PackedStringArray());
		default: return Variant::default_of(p_type);
	}
}

// Holds one argument in the form ptrcall reads. For an object the raw pointer is copied into
// object_, because the callee is given the address of an object pointer, while value_ keeps the
// Variant it came from for as long as this lives.
PtrValue::PtrValue(VariantType p_type, const Variant &p_value) :
		type_(p_type), value_(convert_value(p_value, p_type)) {
	if (type_ == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		object_ = value_.object();
	}
}

// Return storage, starting from the type's default so that the callee assigns over a valid value.
PtrValue::PtrValue(VariantType p_type) :
		type_(p_type), value_(Variant::default_of(p_type)) {}

// Picks the storage by type: the whole Variant for NIL, the object pointer for OBJECT, otherwise
// the bare payload inside the Variant. The first two point into this PtrValue itself, so the
// address must not be used after it is moved or destroyed.
void *PtrValue::pointer() {
	if (type_ == GDEXTENSION_VARIANT_TYPE_NIL) {
		return &value_;
	}
	if (type_ == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		return &object_;
	}
	return value_.payload();
}

Variant PtrValue::read() const {
	// A ptrcall writes an object result to object_, leaving value_ at its default, so the Variant
	// has to be rebuilt from the pointer.
	if (type_ == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		return Variant(object_);
	}
	return value_;
}

// Turns a Variant call into a ptrcall. The argument count must match exactly, as there are no
// defaults here, and p_invoke runs only if every argument converts strictly. On an error the
// caller gets a nil Variant and the reason in r_error.
Variant call_with_ptr_types(const std::vector<VariantType> &p_types, bool p_has_return, VariantType p_return_type,
		const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error,
		const std::function<void(const void *const *p_ptr_args, void *r_ptr_ret)> &p_invoke) {
	r_error = GDExtensionCallError{GDEXTENSION_CALL_OK, 0, 0};
	const auto expected = static_cast<int32_t>(p_types.size());
	if (p_count < expected) {
		r_error = GDExtensionCallError{GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 0, expected};
		return Variant();
	}
	if (p_count > expected) {
		r_error = GDExtensionCallError{GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 0, expected};
		return Variant();
	}
	std::vector<PtrValue> values;
	values.reserve(p_types.size());
	for (int32_t i = 0; i < expected; ++i) {
		if (!can_convert_strict(p_args[i]->type(), p_types[i])) {
			// The index counts from 0; call_error_text adds 1 when it words the message.
			r_error = GDExtensionCallError{GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, i, p_types[i]};
			return Variant();
		}
		values.emplace_back(p_types[i], *p_args[i]);
	}
	std::vector<const void *> pointers;
	// A separate pass after all values are stored, so that the addresses stay valid during the
	// call.
	for (PtrValue &value : values) {
		pointers.push_back(value.pointer());
	}
	PtrValue ret(p_return_type);
	// A null return pointer tells the callee that there is nowhere to write a result.
	p_invoke(pointers.data(), p_has_return ? ret.pointer() : nullptr);
	return p_has_return ? ret.read() : Variant();
}

// Words an error code as a script error. The meaning of p_error.expected depends on the code: a
// type for a bad argument, a count for too many or too few.
std::string call_error_text(const std::string &p_where, const Variant *const *p_args, int64_t p_count, const GDExtensionCallError &p_error) {
	switch (p_error.error) {
		case GDEXTENSION_CALL_OK: return {};
		case GDEXTENSION_CALL_ERROR_INVALID_METHOD: return "Invalid call. Nonexistent " + p_where + ".";
		case GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT: {
			// The index may have been set by the extension, so it is checked before p_args is read
			// with it.
			if (p_error.argument < 0 || p_error.argument >= p_count || p_args[p_error.argument] == nullptr) {
				return "Bug: Invalid CallError argument index or null pointer.";
			}
			const Variant &arg = *p_args[p_error.argument];
			const std::string number = std::to_string(p_error.argument + 1);
			// Naming the types would only say "from Object to Object", so the message gives the
			// argument's class instead. The Array case below is special for the same reason.
			if (p_error.expected == GDEXTENSION_VARIANT_TYPE_OBJECT && arg.type() == GDEXTENSION_VARIANT_TYPE_OBJECT) {
				return "Invalid type in " + p_where + ". The Object-derived class of argument " + number + " (" + value_type_name(arg) +
						") is not a subclass of the expected argument class.";
			}
			if (p_error.expected == GDEXTENSION_VARIANT_TYPE_ARRAY && arg.type() == GDEXTENSION_VARIANT_TYPE_ARRAY) {
				return "Invalid type in " + p_where + ". The array of argument " + number +
						" (Array) does not have the same element type as the expected typed array argument.";
			}
			return "Invalid type in " + p_where + ". Cannot convert argument " + number + " from " + variant_type_name(arg.type()) + " to " +
					variant_type_name(static_cast<VariantType>(p_error.expected)) + ".";
		}
		case GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS:
		case GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Invalid call to " + p_where + ". Expected " + std::to_string(p_error.expected) + " argument(s).";
		case GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL: return "Attempt to call " + p_where + " on a null instance.";
		case GDEXTENSION_CALL_ERROR_METHOD_NOT_CONST: return "Attempt to call " + p_where + " on a const instance.";
	}
	// Reached when the code matches none of the cases above.
	return "Bug: Invalid call error code " + std::to_string(p_error.error) + ".";
}

CallOutcome call_static(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path) {
	// Recorded before any check, so refused calls are in the record too.
	record_static_call(p_class, p_method, p_args, p_path);
	if (!class_exists(p_class)) {
		return refuse("Identifier \"" + p_class + "\" not declared in the current scope.");
	}
	const ExtensionMethod *method = find_extension_method(p_class, p_method);
	if (method == nullptr) {
		return refuse("Invalid call. Nonexistent " + where_text(p_method, p_class) + ".");
	}
	if (!method->is_static()) {
		return refuse("Cannot call non-static function \"" + p_method + "()\" on the class \"" + p_class + "\" directly. Make an instance instead.");
	}
	// A static method has no instance, hence the null on both paths.
	return p_path == CallPath::Variant ? variant_call_extension(*method, nullptr, p_class, p_args) : ptr_call_extension(*method, nullptr, p_class, p_args);
}

CallOutcome call_method(HostObject *p_object, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path) {
	// A null pointer and an object no longer alive are refused with the same text, before anything
	// is read from the object.
	if (p_object == nullptr || !object_is_alive(p_object)) {
		return refuse("Cannot call method '" + p_method + "' on a null value.");
	}
	// A copy, so the error text can still name the class after a call that changed or freed the
	// object.
	const std::string base = p_object->class_name();
	// An untyped script calls through Object::callp, which asks the object's
	// script first. A typed one calls a method that the object's class binds
	// through its bind, as its compiler resolved it by the class: a script
	// method of the same name is passed over.
	const bool typed = p_path == CallPath::Ptr;
	const bool script_first = !typed && p_object->script_methods.count(p_method) != 0;
	// Left null when a script method takes precedence; call_object_method further down then finds
	// that script method.
	const ExtensionMethod *method = script_first ? nullptr : find_extension_method(base, p_method);
	if (method != nullptr) {
		return typed ? ptr_call_extension(*method, p_object->instance, base, p_args) : variant_call_extension(*method, p_object->instance, base, p_args);
	}
	const EngineMethod *engine = find_engine_method(base, p_method);
	// Typed calls use the engine method directly. Untyped calls, and typed ones whose name is
	// neither an extension method nor a callable engine one, go through call_object_method, which
	// also tries the script methods.
	const bool engine_bind = typed && engine != nullptr && !engine->is_virtual;
	if (engine_bind && !engine->is_vararg) {
		std::vector<PropertyDescription> parameters;
		// Engine methods list bare types only. With class_name left empty any object passes for an
		// object parameter, and the 0 defaults below mean that every argument must be given.
		for (VariantType type : engine->argument_types) {
			PropertyDescription info;
			info.type = type;
			parameters.push_back(info);
		}
		std::string refusal = typed_call_refusal(p_method, parameters, 0, p_args);
		if (!refusal.empty()) {
			return refuse(std::move(refusal));
		}
	}
	// Created after the refusals, right before the call, so it covers only what the call logs.
	Capture capture;
	CallOutcome out;
	const std::vector<const Variant *> args = pointers_to(p_args);
	GDExtensionCallError error{};
	const int64_t count = static_cast<int64_t>(args.size());
	Variant ret = engine_bind ? call_engine_method(*engine, *p_object, args.data(), count, error) : call_object_method(*p_object, p_method, args.data(), count, error);
	if (error.error != GDEXTENSION_CALL_OK) {
		out.refused = true;
		out.call_error = call_error_text(where_text(p_method, base), args.data(), count, error);
	} else {
		out.result = std::move(ret);
	}
	capture.finish(out);
	return out;
}

// The method really runs twice, Variant first, so effects of the first run are visible to the
// second. One that returns a growing counter would give 1 and then 2 and be reported as a
// difference. The call is also recorded twice.
BothWays call_static_both_ways(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args) {
	BothWays both;
	both.by_variant = call_static(p_class, p_method, p_args, CallPath::Variant);
	both.by_ptr = call_static(p_class, p_method, p_args, CallPath::Ptr);
	describe_difference(both);
	return both;
}

// Both runs use the same object. If the first one frees it, the second is refused as a call on a
// null value, and that shows up as a call error difference.
BothWays call_method_both_ways(HostObject *p_object, const std::string &p_method, const std::vector<Variant> &p_args) {
	BothWays both;
	both.by_variant = call_method(p_object, p_method, p_args, CallPath::Variant);
	both.by_ptr = call_method(p_object, p_method, p_args, CallPath::Ptr);
	describe_difference(both);
	return both;
}

} // namespace qm::host
