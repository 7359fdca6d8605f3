// The engine's Callable.
#pragma once

#include <initializer_list>

#include "qm_bind/opaque.hpp"
#include "qm_bind/variant.hpp"

namespace qm::bind {

class StringName;

class Callable : public OpaqueValue<GDEXTENSION_VARIANT_TYPE_CALLABLE, 16> {
public:
	using OpaqueValue::OpaqueValue;
	Callable() = default;
	// A method callable: the object's id and the method's name.
	Callable(GDExtensionObjectPtr object, const StringName &method);

	// Calls it with the given arguments; a failed call gives null.
	Variant call(std::initializer_list<Variant> arguments = {}) const;
	// The engine's test: the target object exists and has the method.
	bool is_valid() const;
	// The target object, null when there is none or it was freed.
	GDExtensionObjectPtr get_object() const;
	// The engine's equality: the same target and method (also once freed).
	bool operator==(const Callable &other) const;
};

} // namespace qm::bind
