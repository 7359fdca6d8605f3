// Writing values into the nil slots that the engine hands out for a new
// Dictionary key or a resized Array's element. The value is built in place:
// a write costs the slot and one construction, and nothing is destroyed,
// since a nil Variant owns nothing.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qm_bind/type_info.hpp"

namespace qm::bind {

// Builds `value` in a slot that holds nil; any integer becomes the engine's
// 64-bit int (a 64-bit unsigned one bit for bit), a float its 64-bit float.
template <typename T>
void fill_nil_slot(Variant &slot, const T &value) {
	if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
		TypeInfo<std::int64_t>::to_variant(slot.ptr(), static_cast<std::int64_t>(value));
	} else if constexpr (std::is_floating_point_v<T>) {
		TypeInfo<double>::to_variant(slot.ptr(), static_cast<double>(value));
	} else {
		TypeInfo<T>::to_variant(slot.ptr(), value);
	}
}

// Adds key = value to a Dictionary that does not hold the key yet (a value
// already under the key would not be released).
template <typename T>
void put_new(Dictionary &dictionary, const Variant &key, const T &value) {
	fill_nil_slot(dictionary[key], value);
}

} // namespace qm::bind
