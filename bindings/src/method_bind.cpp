#include "qm_bind/method_bind.hpp"

namespace qm::bind {

bool check_call_arguments(const ArgumentDescription *expected, std::uint32_t expected_count, const GDExtensionConstVariantPtr *args, GDExtensionInt count, GDExtensionCallError *error) {
	if (count > static_cast<GDExtensionInt>(expected_count)) {
		error->error = GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
		error->expected = static_cast<int32_t>(expected_count);
		return false;
	}
	if (count < static_cast<GDExtensionInt>(expected_count)) {
		error->error = GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS;
		error->expected = static_cast<int32_t>(expected_count);
		return false;
	}
	for (std::uint32_t i = 0; i < expected_count; ++i) {
		const GDExtensionVariantType actual = api.variant_get_type(args[i]);
		bool accepted = actual == expected[i].type || api.variant_can_convert_strict(actual, expected[i].type);
		if (accepted && expected[i].type == GDEXTENSION_VARIANT_TYPE_OBJECT && expected[i].object_class != nullptr) {
			// A null object is accepted; any other must be of the parameter's class.
			const GDExtensionObjectPtr object = static_cast<const Variant *>(args[i])->to_object();
			accepted = object == nullptr || engine_method::object_is_class(object, expected[i].object_class()->get());
		}
		if (!accepted) {
			error->error = GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT;
			error->argument = static_cast<int32_t>(i);
			error->expected = static_cast<int32_t>(expected[i].type);
			return false;
		}
	}
	return true;
}

} // namespace qm::bind
