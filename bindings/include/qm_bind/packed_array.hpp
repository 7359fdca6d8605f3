// The engine's packed arrays: contiguous, copy-on-write element buffers.
// Bulk reads and writes go through the element pointer that the engine hands
// out, so filling n elements costs a fixed number of interface calls.
#pragma once

#include <cstdint>
#include <span>

#include "qm_bind/opaque.hpp"
#include "qm_bind/string.hpp"

namespace qm::bind {

template <GDExtensionVariantType Type, typename Element, std::size_t Size>
class PackedArray : public OpaqueValue<Type, Size> {
	using Base = OpaqueValue<Type, Size>;

public:
	using Base::Base;
	PackedArray() = default;

	std::int64_t size() const {
		std::int64_t result = 0;
		builtins.packed_size[Type](const_cast<GDExtensionTypePtr>(this->ptr()), nullptr, &result, 0);
		return result;
	}

	// Resizes; new elements are zero (or empty Strings).
	void resize(std::int64_t new_size) {
		const GDExtensionConstTypePtr args[1] = { &new_size };
		std::int64_t error = 0;
		builtins.packed_resize[Type](this->ptr(), args, &error, 1);
	}

	// Read-only view of all elements; empty when the array is.
	std::span<const Element> view() const {
		const std::int64_t count = size();
		if (count <= 0) {
			return {};
		}
		return { index_const(0), static_cast<std::size_t>(count) };
	}

	// Writable view of all elements, made unique first (copy-on-write).
	std::span<Element> view_mut() {
		const std::int64_t count = size();
		if (count <= 0) {
			return {};
		}
		return { index_mut(0), static_cast<std::size_t>(count) };
	}

	// Resizes to `count` and returns the writable elements.
	std::span<Element> fill(std::int64_t count) {
		resize(count);
		if (count <= 0) {
			return {};
		}
		return { index_mut(0), static_cast<std::size_t>(count) };
	}

private:
	const Element *index_const(std::int64_t index) const;
	Element *index_mut(std::int64_t index);
};

using PackedByteArray = PackedArray<GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, std::uint8_t, 16>;
using PackedInt32Array = PackedArray<GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY, std::int32_t, 16>;
using PackedInt64Array = PackedArray<GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY, std::int64_t, 16>;
using PackedStringArray = PackedArray<GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, String, 16>;

template <>
inline const std::uint8_t *PackedByteArray::index_const(std::int64_t index) const {
	return api.packed_byte_array_operator_index_const(ptr(), index);
}
template <>
inline std::uint8_t *PackedByteArray::index_mut(std::int64_t index) {
	return api.packed_byte_array_operator_index(ptr(), index);
}
template <>
inline const std::int32_t *PackedInt32Array::index_const(std::int64_t index) const {
	return api.packed_int32_array_operator_index_const(ptr(), index);
}
template <>
inline std::int32_t *PackedInt32Array::index_mut(std::int64_t index) {
	return api.packed_int32_array_operator_index(ptr(), index);
}
template <>
inline const std::int64_t *PackedInt64Array::index_const(std::int64_t index) const {
	return api.packed_int64_array_operator_index_const(ptr(), index);
}
template <>
inline std::int64_t *PackedInt64Array::index_mut(std::int64_t index) {
	return api.packed_int64_array_operator_index(ptr(), index);
}
template <>
inline const String *PackedStringArray::index_const(std::int64_t index) const {
	return static_cast<const String *>(api.packed_string_array_operator_index_const(ptr(), index));
}
template <>
inline String *PackedStringArray::index_mut(std::int64_t index) {
	return static_cast<String *>(api.packed_string_array_operator_index(ptr(), index));
}

} // namespace qm::bind
