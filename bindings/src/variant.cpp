/*
 * Converts between native values and the engine's opaque variant storage. Constructors pass a
 * value's address to from_type, which fills the storage through the per-type converter that ops
 * supplies. The to_ methods run the opposite converter into a local that starts at zero. Only
 * to_object looks at the stored type first; the others hand the variant straight to the converter.
 */
#include "qm_bind/variant.hpp"

#include <utility>

#include "qm_bind/array.hpp"
#include "qm_bind/builtins.hpp"
#include "qm_bind/callable.hpp"
#include "qm_bind/dictionary.hpp"
#include "qm_bind/string.hpp"

namespace qm::bind {

// Copy, then swap: the new value is complete before this one changes, and the old contents leave
// with the local copy at the end of the block.
Variant &Variant::operator=(const Variant &other) {
	if (this != &other) {
		Variant copy(other);
		swap(copy);
	}
	return *this;
}

// Exchanges the raw storage byte by byte without calling the engine, so ownership changes hands
// and no value is copied or released.
void Variant::swap(Variant &other) noexcept {
	for (std::size_t i = 0; i < sizeof(opaque_); ++i) {
		std::swap(opaque_[i], other.opaque_[i]);
	}
}

void Variant::construct_into(GDExtensionUninitializedVariantPtr target, GDExtensionVariantType type, const void *value) {
	ops(type).to_variant(target, const_cast<void *>(value));
}

void Variant::from_type(GDExtensionVariantType type, const void *value) {
	construct_into(ptr(), type, value);
}

void Variant::to_type(GDExtensionVariantType type, void *target) const {
	ops(type).from_variant(target, const_cast<GDExtensionVariantPtr>(ptr()));
}

Variant::Variant(bool value) {
	// The converter reads a GDExtensionBool through the pointer, so the C++ bool is first turned
	// into that type.
	const GDExtensionBool engine_bool = value ? 1 : 0;
	from_type(GDEXTENSION_VARIANT_TYPE_BOOL, &engine_bool);
}

Variant::Variant(std::int64_t value) {
	from_type(GDEXTENSION_VARIANT_TYPE_INT, &value);
}

Variant::Variant(double value) {
	from_type(GDEXTENSION_VARIANT_TYPE_FLOAT, &value);
}

Variant::Variant(const String &value) {
	from_type(GDEXTENSION_VARIANT_TYPE_STRING, value.ptr());
}

Variant::Variant(const char *utf8) : Variant(String(utf8)) {}

Variant::Variant(std::string_view utf8) : Variant(String(utf8)) {}

Variant::Variant(const StringName &value) {
	from_type(GDEXTENSION_VARIANT_TYPE_STRING_NAME, value.ptr());
}

Variant::Variant(const Dictionary &value) {
	from_type(GDEXTENSION_VARIANT_TYPE_DICTIONARY, value.ptr());
}

Variant::Variant(const Array &value) {
	from_type(GDEXTENSION_VARIANT_TYPE_ARRAY, value.ptr());
}

Variant::Variant(const Callable &value) {
	from_type(GDEXTENSION_VARIANT_TYPE_CALLABLE, value.ptr());
}

Variant::Variant(const Vector2 &value) {
	from_type(GDEXTENSION_VARIANT_TYPE_VECTOR2, &value);
}

Variant::Variant(const Rect2 &value) {
	from_type(GDEXTENSION_VARIANT_TYPE_RECT2, &value);
}

Variant Variant::from_object(GDExtensionObjectPtr object) {
	// from_type fills the storage before the result is used. It receives the address of the
	// handle, as the converter reads the object pointer through it.
	Variant result{ Uninitialized{} };
	result.from_type(GDEXTENSION_VARIANT_TYPE_OBJECT, &object);
	return result;
}

bool Variant::to_bool() const {
	GDExtensionBool value = 0;
	to_type(GDEXTENSION_VARIANT_TYPE_BOOL, &value);
	return value != 0;
}

std::int64_t Variant::to_int() const {
	std::int64_t value = 0;
	to_type(GDEXTENSION_VARIANT_TYPE_INT, &value);
	return value;
}

double Variant::to_float() const {
	double value = 0.0;
	to_type(GDEXTENSION_VARIANT_TYPE_FLOAT, &value);
	return value;
}

// A variant of another type yields null without running the converter.
GDExtensionObjectPtr Variant::to_object() const {
	if (get_type() != GDEXTENSION_VARIANT_TYPE_OBJECT) {
		return nullptr;
	}
	GDExtensionObjectPtr value = nullptr;
	to_type(GDEXTENSION_VARIANT_TYPE_OBJECT, &value);
	return value;
}

String Variant::stringify() const {
	String text;
	api.variant_stringify(ptr(), text.ptr());
	return text;
}

} // namespace qm::bind
