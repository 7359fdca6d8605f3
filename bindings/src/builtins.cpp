/*
 * Fills the shared builtins table with the engine function pointers that the value classes work
 * through. load_builtins first walks a list of types for constructors, destructors and Variant
 * conversions, then looks up methods, one operator and one utility function, and stops with an
 * engine error at the first check that finds a null pointer. The lookups go through the api table,
 * so that table must be loaded before load_builtins runs.
 */
#include "qm_bind/builtins.hpp"

#include <string>

#include "qm_bind/interface.hpp"

namespace qm::bind {

BuiltinTable builtins{};

namespace {

// Method hashes of the engine API that this library is built against.
constexpr GDExtensionInt kHashSize = 3173160232;
constexpr GDExtensionInt kHashDictionaryHas = 3680194679;
constexpr GDExtensionInt kHashDictionaryKeys = 4144163970;
constexpr GDExtensionInt kHashArrayResize = 848867239;
constexpr GDExtensionInt kHashArrayAppend = 3316032543;
// Equal to kHashArrayResize because the engine hashes a method's signature, not its name.
// kHashSize is shared by Dictionary, Array and the packed arrays for the same reason.
constexpr GDExtensionInt kHashPackedResize = 848867239;
constexpr GDExtensionInt kHashCallableIsValid = 3918633141;
constexpr GDExtensionInt kHashCallableGetObject = 4008621732;
constexpr GDExtensionInt kHashPushWarning = 2648703342;

// One row of the load list. constructors is a count, so 3 fetches the indices 0, 1 and 2, and 0
// fetches none.
struct TypeNeeds {
	GDExtensionVariantType type;
	int constructors;
	bool destructor;
};

// The value types that cross the library boundary, with the number of
// pointer constructors used (default, copy, and one conversion where needed).
constexpr TypeNeeds kTypes[] = {
	{ GDEXTENSION_VARIANT_TYPE_BOOL, 0, false },
	{ GDEXTENSION_VARIANT_TYPE_INT, 0, false },
	{ GDEXTENSION_VARIANT_TYPE_FLOAT, 0, false },
	{ GDEXTENSION_VARIANT_TYPE_STRING, 3, true },
	{ GDEXTENSION_VARIANT_TYPE_VECTOR2, 0, false },
	{ GDEXTENSION_VARIANT_TYPE_RECT2, 0, false },
	{ GDEXTENSION_VARIANT_TYPE_STRING_NAME, 3, true },
	{ GDEXTENSION_VARIANT_TYPE_OBJECT, 0, false },
	{ GDEXTENSION_VARIANT_TYPE_CALLABLE, 3, true },
	{ GDEXTENSION_VARIANT_TYPE_DICTIONARY, 2, true },
	{ GDEXTENSION_VARIANT_TYPE_ARRAY, 2, true },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, 2, true },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY, 2, true },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY, 2, true },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, 2, true },
};

// The type value itself is the index into packed_size and packed_resize, so both arrays must reach
// up to the highest type listed here.
constexpr GDExtensionVariantType kPackedTypes[] = {
	GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY,
	GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY,
	GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY,
	GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY,
};

// Returns false in every case, so that a caller can report and fail in one statement. It prints
// through api.print_error, which must already be set.
bool missing(const char *what) {
	const std::string message = std::string("Unable to load engine builtin ") + what;
	print_engine_error(message.c_str(), "load_builtins", __FILE__, __LINE__);
	return false;
}

// Looks a builtin method up by name; the name is a temporary StringName made
// and released through the interface directly, as the value classes are not
// usable before this table is filled.
GDExtensionPtrBuiltInMethod builtin_method(GDExtensionVariantType type, const char *name, GDExtensionInt hash) {
	// Raw storage in which the engine constructs the StringName. Nothing destroys it
	// automatically, so the destructor call below has to follow the lookup on every path.
	alignas(8) unsigned char method_name[8];
	api.string_name_new_with_latin1_chars(method_name, name, false);
	// A failed lookup comes back as null and is returned as it is; the callers test for it.
	GDExtensionPtrBuiltInMethod method = api.variant_get_ptr_builtin_method(type, method_name, hash);
	api.variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME)(method_name);
	return method;
}

} // namespace

// On failure the entries filled so far stay in the table, so the table may be used only after a
// true result.
bool load_builtins() {
	for (const TypeNeeds &needs : kTypes) {
		TypeOps &type_ops = builtins.types[needs.type];
		for (int i = 0; i < needs.constructors; ++i) {
			// The index picks the constructor overload: 0 is the default, 1 the copy and 2 a
			// conversion. For Callable, index 2 is the one that takes an object and a method name.
			type_ops.constructors[i] = api.variant_get_ptr_constructor(needs.type, i);
			if (type_ops.constructors[i] == nullptr) {
				return missing("constructor");
			}
		}
		if (needs.destructor) {
			type_ops.destructor = api.variant_get_ptr_destructor(needs.type);
			if (type_ops.destructor == nullptr) {
				return missing("destructor");
			}
		}
		// Wanted for every listed type, including plain ones such as BOOL that need neither
		// constructor nor destructor.
		type_ops.to_variant = api.get_variant_from_type_constructor(needs.type);
		type_ops.from_variant = api.get_variant_to_type_constructor(needs.type);
		if (type_ops.to_variant == nullptr || type_ops.from_variant == nullptr) {
			return missing("Variant conversion");
		}
	}

	builtins.dictionary_size = builtin_method(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", kHashSize);
	builtins.dictionary_has = builtin_method(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "has", kHashDictionaryHas);
	builtins.dictionary_keys = builtin_method(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "keys", kHashDictionaryKeys);
	builtins.array_size = builtin_method(GDEXTENSION_VARIANT_TYPE_ARRAY, "size", kHashSize);
	builtins.array_resize = builtin_method(GDEXTENSION_VARIANT_TYPE_ARRAY, "resize", kHashArrayResize);
	builtins.array_append = builtin_method(GDEXTENSION_VARIANT_TYPE_ARRAY, "append", kHashArrayAppend);
	builtins.callable_is_valid = builtin_method(GDEXTENSION_VARIANT_TYPE_CALLABLE, "is_valid", kHashCallableIsValid);
	builtins.callable_get_object = builtin_method(GDEXTENSION_VARIANT_TYPE_CALLABLE, "get_object", kHashCallableGetObject);
	// The eight lookups are tested together, so the message does not tell which of them failed.
	if (builtins.dictionary_size == nullptr || builtins.dictionary_has == nullptr || builtins.dictionary_keys == nullptr ||
			builtins.array_size == nullptr || builtins.array_resize == nullptr || builtins.array_append == nullptr ||
			builtins.callable_is_valid == nullptr || builtins.callable_get_object == nullptr) {
		return missing("method");
	}
	// The evaluator is specific to the operator and to both operand types; Callable::operator==
	// calls it with two Callables and a result slot.
	builtins.callable_equal = api.variant_get_ptr_operator_evaluator(GDEXTENSION_VARIANT_OP_EQUAL, GDEXTENSION_VARIANT_TYPE_CALLABLE, GDEXTENSION_VARIANT_TYPE_CALLABLE);
	if (builtins.callable_equal == nullptr) {
		return missing("operator");
	}
	for (GDExtensionVariantType type : kPackedTypes) {
		builtins.packed_size[type] = builtin_method(type, "size", kHashSize);
		builtins.packed_resize[type] = builtin_method(type, "resize", kHashPackedResize);
		if (builtins.packed_size[type] == nullptr || builtins.packed_resize[type] == nullptr) {
			return missing("method");
		}
	}

	// Utility functions belong to no type, so builtin_method cannot be used and the temporary name
	// is handled here in the same way.
	alignas(8) unsigned char warning_name[8];
	api.string_name_new_with_latin1_chars(warning_name, "push_warning", false);
	builtins.push_warning = api.variant_get_ptr_utility_function(warning_name, kHashPushWarning);
	// Released before the null test, so that the early return does not leak the name.
	api.variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME)(warning_name);
	if (builtins.push_warning == nullptr) {
		return missing("utility function push_warning");
	}
	return true;
}

} // namespace qm::bind
