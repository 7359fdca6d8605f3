/*
 * Builds engine Callables from an object and a method name, and forwards calls, validity tests,
 * object lookups and comparison to the engine. Apart from call, which goes through a Variant copy
 * of the Callable, the work is done by pointers from the builtins table, so load_builtins must
 * have succeeded first.
 */
#include "qm_bind/callable.hpp"

#include <vector>

#include "qm_bind/string.hpp"

namespace qm::bind {

Callable::Callable(GDExtensionObjectPtr object, const StringName &method) : OpaqueValue(RawStorage{}) {
	// Pointer constructors take the address of each argument's value, hence the address of the
	// object pointer and not the pointer itself.
	const GDExtensionConstTypePtr args[2] = { &object, method.ptr() };
	ops(GDEXTENSION_VARIANT_TYPE_CALLABLE).constructors[2](ptr(), args);
}

Variant Callable::call(std::initializer_list<Variant> arguments) const {
	static const StringName call_name("call");
	std::vector<GDExtensionConstVariantPtr> pointers;
	pointers.reserve(arguments.size());
	for (const Variant &argument : arguments) {
		pointers.push_back(argument.ptr());
	}
	Variant self(*this);
	// A nil Variant for the engine to fill (it needs no release).
	Variant result;
	GDExtensionCallError error{};
	api.variant_call(self.ptr(), call_name.ptr(), pointers.data(), static_cast<GDExtensionInt>(pointers.size()), result.ptr(), &error);
	// A failed call gives nil, which the caller cannot tell apart from a method that returned nil.
	if (error.error != GDEXTENSION_CALL_OK) {
		return Variant();
	}
	return result;
}

bool Callable::is_valid() const {
	GDExtensionBool valid = 0;
	builtins.callable_is_valid(const_cast<GDExtensionTypePtr>(ptr()), nullptr, &valid, 0);
	return valid != 0;
}

GDExtensionObjectPtr Callable::get_object() const {
	GDExtensionObjectPtr object = nullptr;
	builtins.callable_get_object(const_cast<GDExtensionTypePtr>(ptr()), nullptr, &object, 0);
	return object;
}

bool Callable::operator==(const Callable &other) const {
	GDExtensionBool equal = 0;
	builtins.callable_equal(ptr(), other.ptr(), &equal);
	return equal != 0;
}

} // namespace qm::bind
