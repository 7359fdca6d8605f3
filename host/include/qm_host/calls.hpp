// Calling methods the way scripts do: untyped (through Variants and the
// method's call function) and typed (through ptrcall with values of the
// declared types), with the engine's and the script language's error texts.
#pragma once

#include "qm_host/object.hpp"
#include "qm_host/values.hpp"

#include <qm_bind/gdextension_interface.h>

#include <functional>
#include <string>
#include <vector>

namespace qm::host {

struct EngineMethod;

// ---- engine-level calling (Object::callp and friends)

bool object_has_method(HostObject &p_object, const std::string &p_method);
// Script methods first, then the extension's binds, then engine methods.
Variant call_object_method(HostObject &p_object, const std::string &p_method, const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error);
// One engine method with Variant arguments, as the engine's generic call
// path runs it (argument checks, then the method; Object.call forwards).
Variant call_engine_method(const EngineMethod &p_method, HostObject &p_object, const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error);

// Converts a value to another type as the engine's Variant constructors do
// (numbers, String/StringName, Array/packed arrays, nil to null object).
Variant convert_value(const Variant &p_value, VariantType p_type);

// Storage for one ptrcall argument or return value of a declared type
// (NIL: the Variant itself).
class PtrValue {
public:
	PtrValue(VariantType p_type, const Variant &p_value);
	explicit PtrValue(VariantType p_type); // default value, for return storage
	void *pointer();
	Variant read() const;

private:
	VariantType type_;
	Variant value_;
	HostObject *object_ = nullptr;
};

// Calls a typed function with Variant arguments: checks the count and the
// strict convertibility of each argument (engine call errors), converts,
// and wraps the return in a Variant.
Variant call_with_ptr_types(const std::vector<VariantType> &p_types, bool p_has_return, VariantType p_return_type,
		const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error,
		const std::function<void(const void *const *p_ptr_args, void *r_ptr_ret)> &p_invoke);

// The script language's text for a failed call ("Invalid call. Nonexistent function 'x' in base 'Y'.").
std::string call_error_text(const std::string &p_where, const Variant *const *p_args, int64_t p_count, const GDExtensionCallError &p_error);

// ---- script-level calling

enum class CallPath {
	Variant, // as an untyped script calls: the method's call function
	Ptr, // as a typed script calls: the method's ptrcall function when every
	     // argument has its declared type, else (a value the engine converts)
	     // the call function, as the script's compiler chooses
};

struct CallOutcome {
	bool refused = false; // the call was refused; call_error says why
	std::string call_error;
	Variant result;
	std::vector<std::string> warnings; // pushed during the call
	std::vector<std::string> errors; // printed during the call
};

CallOutcome call_static(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path);
CallOutcome call_method(HostObject *p_object, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path);

// Calls both ways and compares the outcomes (type, value, key order, nested values).
struct BothWays {
	CallOutcome by_variant;
	CallOutcome by_ptr;
	bool agree = false;
	std::string difference; // empty when they agree
};

BothWays call_static_both_ways(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args);
BothWays call_method_both_ways(HostObject *p_object, const std::string &p_method, const std::vector<Variant> &p_args);

} // namespace qm::host
