// How each C++ argument or result type crosses the engine boundary: its
// engine type for the method's description, and its conversions on the
// Variant call path and on the pointer call path.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qm_bind/array.hpp"
#include "qm_bind/callable.hpp"
#include "qm_bind/dictionary.hpp"
#include "qm_bind/math.hpp"
#include "qm_bind/object.hpp"
#include "qm_bind/packed_array.hpp"
#include "qm_bind/string.hpp"
#include "qm_bind/variant.hpp"

namespace qm::bind {

template <typename T>
struct TypeInfo;

template <>
struct TypeInfo<bool> {
	static constexpr GDExtensionVariantType type = GDEXTENSION_VARIANT_TYPE_BOOL;
	static constexpr GDExtensionClassMethodArgumentMetadata metadata = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	static bool from_variant(const Variant &value) { return value.to_bool(); }
	static void to_variant(GDExtensionUninitializedVariantPtr target, bool value) {
		const GDExtensionBool engine_bool = value ? 1 : 0;
		Variant::construct_into(target, type, &engine_bool);
	}
	static bool from_ptr(const void *source) { return *static_cast<const GDExtensionBool *>(source) != 0; }
	static void to_ptr(void *target, bool value) { *static_cast<GDExtensionBool *>(target) = value ? 1 : 0; }
};

template <typename Scalar, GDExtensionVariantType Type, GDExtensionClassMethodArgumentMetadata Metadata>
struct ScalarTypeInfo {
	static constexpr GDExtensionVariantType type = Type;
	static constexpr GDExtensionClassMethodArgumentMetadata metadata = Metadata;
	static Scalar from_variant(const Variant &value) {
		if constexpr (Type == GDEXTENSION_VARIANT_TYPE_INT) {
			return value.to_int();
		} else {
			return value.to_float();
		}
	}
	static void to_variant(GDExtensionUninitializedVariantPtr target, Scalar value) { Variant::construct_into(target, type, &value); }
	static Scalar from_ptr(const void *source) { return *static_cast<const Scalar *>(source); }
	static void to_ptr(void *target, Scalar value) { *static_cast<Scalar *>(target) = value; }
};

template <>
struct TypeInfo<std::int64_t> : ScalarTypeInfo<std::int64_t, GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64> {};
template <>
struct TypeInfo<double> : ScalarTypeInfo<double, GDEXTENSION_VARIANT_TYPE_FLOAT, GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE> {};

// Plain engine values (Vector2, Rect2): copied as bytes.
template <typename Plain, GDExtensionVariantType Type>
struct PlainTypeInfo {
	static constexpr GDExtensionVariantType type = Type;
	static constexpr GDExtensionClassMethodArgumentMetadata metadata = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	static Plain from_variant(const Variant &value) {
		Plain result{};
		ops(Type).from_variant(&result, const_cast<GDExtensionVariantPtr>(value.ptr()));
		return result;
	}
	static void to_variant(GDExtensionUninitializedVariantPtr target, const Plain &value) { Variant::construct_into(target, type, &value); }
	static Plain from_ptr(const void *source) { return *static_cast<const Plain *>(source); }
	static void to_ptr(void *target, const Plain &value) { *static_cast<Plain *>(target) = value; }
};

template <>
struct TypeInfo<Vector2> : PlainTypeInfo<Vector2, GDEXTENSION_VARIANT_TYPE_VECTOR2> {};
template <>
struct TypeInfo<Rect2> : PlainTypeInfo<Rect2, GDEXTENSION_VARIANT_TYPE_RECT2> {};

// Reference-counted engine values (String, Dictionary, packed arrays, ...).
template <typename Value>
struct EngineValueTypeInfo {
	static constexpr GDExtensionVariantType type = Value::variant_type;
	static constexpr GDExtensionClassMethodArgumentMetadata metadata = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	static Value from_variant(const Variant &value) { return value.to<Value>(); }
	static void to_variant(GDExtensionUninitializedVariantPtr target, const Value &value) { Variant::construct_into(target, type, value.ptr()); }
	// The engine owns the argument for the whole call: read it in place.
	static const Value &from_ptr(const void *source) { return *static_cast<const Value *>(source); }
	static void to_ptr(void *target, Value value) { static_cast<Value *>(target)->swap(value); }
};

template <>
struct TypeInfo<String> : EngineValueTypeInfo<String> {};
template <>
struct TypeInfo<StringName> : EngineValueTypeInfo<StringName> {};
template <>
struct TypeInfo<Dictionary> : EngineValueTypeInfo<Dictionary> {};
template <>
struct TypeInfo<Array> : EngineValueTypeInfo<Array> {};
template <>
struct TypeInfo<Callable> : EngineValueTypeInfo<Callable> {};
template <GDExtensionVariantType Type, typename Element, std::size_t Size>
struct TypeInfo<PackedArray<Type, Element, Size>> : EngineValueTypeInfo<PackedArray<Type, Element, Size>> {};

// A plain engine object pointer: an Object* slot on the pointer call path.
template <const StaticName &ClassName>
struct TypeInfo<ObjectPtr<ClassName>> {
	static constexpr GDExtensionVariantType type = GDEXTENSION_VARIANT_TYPE_OBJECT;
	static constexpr GDExtensionClassMethodArgumentMetadata metadata = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	static const StaticName *object_class() { return &ClassName; }
	// An object of another class arrives as null, as a cast to the class gives.
	static ObjectPtr<ClassName> from_variant(const Variant &value) {
		const GDExtensionObjectPtr object = value.to_object();
		if (object == nullptr || &ClassName == &engine_class::Object || engine_method::object_is_class(object, ClassName.get())) {
			return ObjectPtr<ClassName>(object);
		}
		return ObjectPtr<ClassName>();
	}
	static void to_variant(GDExtensionUninitializedVariantPtr target, const ObjectPtr<ClassName> &value) {
		GDExtensionObjectPtr object = value.get();
		Variant::construct_into(target, type, &object);
	}
	static ObjectPtr<ClassName> from_ptr(const void *source) { return ObjectPtr<ClassName>(*static_cast<const GDExtensionObjectPtr *>(source)); }
	static void to_ptr(void *target, const ObjectPtr<ClassName> &value) { *static_cast<GDExtensionObjectPtr *>(target) = value.get(); }
};

// A reference to one of the library's reference-counted classes: an engine
// Ref on the pointer call path.
template <typename T>
struct TypeInfo<Ref<T>> {
	static constexpr GDExtensionVariantType type = GDEXTENSION_VARIANT_TYPE_OBJECT;
	static constexpr GDExtensionClassMethodArgumentMetadata metadata = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	static const StaticName *object_class() { return &T::class_name(); }
	// An object that is not a T arrives as null.
	static Ref<T> from_variant(const Variant &value) { return Ref<T>::from_object(value.to_object()); }
	static void to_variant(GDExtensionUninitializedVariantPtr target, const Ref<T> &value) {
		GDExtensionObjectPtr object = value.owner();
		Variant::construct_into(target, type, &object);
	}
	static Ref<T> from_ptr(const void *source) { return Ref<T>::from_object(api.ref_get_object(source)); }
	// The engine's Ref starts empty and takes its own reference.
	static void to_ptr(void *target, const Ref<T> &value) {
		if (value.is_valid()) {
			api.ref_set_object(target, value.owner());
		}
	}
};

template <typename T>
using BareType = std::remove_cvref_t<T>;

// The class that an object argument must have; null for other types.
template <typename T>
const StaticName *object_class_of() {
	if constexpr (requires { TypeInfo<T>::object_class(); }) {
		return TypeInfo<T>::object_class();
	} else {
		return nullptr;
	}
}

} // namespace qm::bind
