/*
 * Checks the arguments of a Variant call before a bound method runs, filling in the engine's error
 * structure on the first mismatch.
 */
#include "qm_bind/method_bind.hpp"

namespace qm::bind {

// The count is tested first, so the loop never reads past args. error->expected holds the expected
// count for a wrong number of arguments, but the expected type for a wrong type, with
// error->argument as the zero-based position. On success error is left untouched.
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
		// An object of another class than the parameter's is accepted: the
		// method receives null in its place (see TypeInfo's from_variant).
		const bool accepted = actual == expected[i].type || api.variant_can_convert_strict(actual, expected[i].type);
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
