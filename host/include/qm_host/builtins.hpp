// Builtin-type functions the interface hands out: constructors, destructors,
// methods (by name and API hash), utility functions and Variant converters.
#pragma once

#include "qm_host/values.hpp"

#include <qm_bind/gdextension_interface.h>

#include <string>
#include <vector>

namespace qm::host {

GDExtensionPtrConstructor builtin_constructor(VariantType p_type, int32_t p_index);
GDExtensionPtrDestructor builtin_destructor(VariantType p_type);
GDExtensionPtrBuiltInMethod builtin_method(VariantType p_type, const std::string &p_name, int64_t p_hash);
GDExtensionPtrUtilityFunction utility_function(const std::string &p_name, int64_t p_hash);
// The operators the stand-in evaluates: Callable == Callable and !=.
GDExtensionPtrOperatorEvaluator operator_evaluator(GDExtensionVariantOperator p_operator, VariantType p_type_a, VariantType p_type_b);
GDExtensionVariantFromTypeConstructorFunc variant_from_type(VariantType p_type);
GDExtensionTypeFromVariantConstructorFunc variant_to_type(VariantType p_type);

// Variant::callp on a value that is not an object (Callable.call and the
// builtin methods above).
void call_builtin(Variant &p_self, const std::string &p_method, const Variant *const *p_args, int64_t p_count, Variant &r_ret, GDExtensionCallError &r_error);

// Calls a callable's target as the engine's Object::callp does.
Variant call_callable(const Callable &p_callable, const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error);

} // namespace qm::host
