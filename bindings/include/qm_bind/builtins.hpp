// Function pointers for the engine's built-in value types, fetched once after
// the interface is bound so that value operations cost one call each.
#pragma once

#include "qm_bind/gdextension_interface.h"

namespace qm::bind {

struct TypeOps {
	GDExtensionPtrConstructor constructors[3] = {};
	GDExtensionPtrDestructor destructor = nullptr;
	GDExtensionVariantFromTypeConstructorFunc to_variant = nullptr;
	GDExtensionTypeFromVariantConstructorFunc from_variant = nullptr;
};

struct BuiltinTable {
	TypeOps types[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX];

	GDExtensionPtrBuiltInMethod dictionary_size = nullptr;
	GDExtensionPtrBuiltInMethod dictionary_has = nullptr;
	GDExtensionPtrBuiltInMethod dictionary_keys = nullptr;
	GDExtensionPtrBuiltInMethod array_size = nullptr;
	GDExtensionPtrBuiltInMethod array_resize = nullptr;
	GDExtensionPtrBuiltInMethod array_append = nullptr;
	GDExtensionPtrBuiltInMethod callable_is_valid = nullptr;
	GDExtensionPtrBuiltInMethod callable_get_object = nullptr;
	GDExtensionPtrOperatorEvaluator callable_equal = nullptr;
	GDExtensionPtrBuiltInMethod packed_size[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX] = {};
	GDExtensionPtrBuiltInMethod packed_resize[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX] = {};
	GDExtensionPtrUtilityFunction push_warning = nullptr;
};

extern BuiltinTable builtins;

// Fetches every pointer of the table; reports and returns false when the
// engine lacks one.
bool load_builtins();

inline const TypeOps &ops(GDExtensionVariantType type) {
	return builtins.types[type];
}

} // namespace qm::bind
