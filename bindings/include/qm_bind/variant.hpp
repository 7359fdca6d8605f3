// The engine's Variant: a 24-byte tagged value owned through the interface.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "qm_bind/interface.hpp"
#include "qm_bind/math.hpp"

namespace qm::bind {

class String;
class StringName;
class Dictionary;
class Array;
class Callable;
template <GDExtensionVariantType Type, typename Element, std::size_t Size>
class PackedArray;

class Variant {
public:
	Variant() { api.variant_new_nil(ptr()); }
	Variant(const Variant &other) { api.variant_new_copy(ptr(), other.ptr()); }
	Variant(Variant &&other) noexcept : Variant() { swap(other); }
	~Variant() { api.variant_destroy(ptr()); }
	Variant &operator=(const Variant &other);
	Variant &operator=(Variant &&other) noexcept {
		swap(other);
		return *this;
	}

	Variant(bool value);
	Variant(std::int64_t value);
	// Any other integer becomes the engine's 64-bit int: narrower values are
	// widened with their sign, a 64-bit unsigned one is carried bit for bit.
	template <std::integral Integer>
		requires(!std::same_as<Integer, bool> && !std::same_as<Integer, std::int64_t>)
	Variant(Integer value) : Variant(static_cast<std::int64_t>(value)) {}
	Variant(double value);
	Variant(const String &value);
	Variant(const char *utf8);
	Variant(std::string_view utf8);
	Variant(const StringName &value);
	Variant(const Dictionary &value);
	Variant(const Array &value);
	Variant(const Callable &value);
	Variant(const Vector2 &value);
	Variant(const Rect2 &value);
	template <GDExtensionVariantType Type, typename Element, std::size_t Size>
	Variant(const PackedArray<Type, Element, Size> &value) {
		from_type(Type, value.ptr());
	}
	// An object value; null gives a null object Variant.
	static Variant from_object(GDExtensionObjectPtr object);

	GDExtensionVariantType get_type() const { return api.variant_get_type(ptr()); }
	bool is_nil() const { return get_type() == GDEXTENSION_VARIANT_TYPE_NIL; }

	// Conversions as the engine makes them (the value must be convertible).
	bool to_bool() const;
	std::int64_t to_int() const;
	double to_float() const;
	GDExtensionObjectPtr to_object() const;
	template <typename T>
	T to() const {
		T value{typename T::RawStorage{}};
		to_type(T::variant_type, value.ptr());
		return value;
	}

	// The engine's text form of the value.
	String stringify() const;

	void swap(Variant &other) noexcept;
	GDExtensionVariantPtr ptr() { return opaque_; }
	GDExtensionConstVariantPtr ptr() const { return opaque_; }

	// Builds a value of Type from `value` into uninitialised Variant storage.
	static void construct_into(GDExtensionUninitializedVariantPtr target, GDExtensionVariantType type, const void *value);

private:
	struct Uninitialized {};
	explicit Variant(Uninitialized) {}
	void from_type(GDExtensionVariantType type, const void *value);
	void to_type(GDExtensionVariantType type, void *target) const;

	alignas(8) std::uint8_t opaque_[24];
};

} // namespace qm::bind
