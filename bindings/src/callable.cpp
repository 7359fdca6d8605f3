#include "qm_bind/callable.hpp"

#include <vector>

#include "qm_bind/string.hpp"

namespace qm::bind {

Callable::Callable(GDExtensionObjectPtr object, const StringName &method) : OpaqueValue(RawStorage{}) {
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
	if (error.error != GDEXTENSION_CALL_OK) {
		return Variant();
	}
	return result;
}

} // namespace qm::bind
