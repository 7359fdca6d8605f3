// Narrowing of engine integers to wire widths, with the refusal text
// "<name> <value> is out of range".
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/wire_result.hpp"

namespace qm::client_native {

// Takes the value as it was before narrowing, so the text shows the number the caller really
// passed.
std::string out_of_range_text(std::string_view name, std::int64_t value);

// Narrow has to be an integer type whose limits fit in int64. With uint64 the maximum would cast
// to -1 and every value would be refused.
template <typename Narrow>
WireResult<Narrow> narrow_to(std::int64_t value, std::string_view name) {
	// Both limits are accepted: for int8, -128 and 127 pass, while -129 and 128 fail.
	if (value < static_cast<std::int64_t>(std::numeric_limits<Narrow>::min()) ||
			value > static_cast<std::int64_t>(std::numeric_limits<Narrow>::max())) {
		return WireResult<Narrow>::failure(out_of_range_text(name, value));
	}
	// The cast cannot change the value, since the range was checked above.
	return WireResult<Narrow>::success(static_cast<Narrow>(value));
}

// This and the wrappers below only fix the width; the check and its text come from narrow_to.
inline WireResult<std::int8_t> narrow_i8(std::int64_t value, std::string_view name) {
	return narrow_to<std::int8_t>(value, name);
}
inline WireResult<std::uint8_t> narrow_u8(std::int64_t value, std::string_view name) {
	return narrow_to<std::uint8_t>(value, name);
}
inline WireResult<std::int16_t> narrow_i16(std::int64_t value, std::string_view name) {
	return narrow_to<std::int16_t>(value, name);
}
inline WireResult<std::uint16_t> narrow_u16(std::int64_t value, std::string_view name) {
	return narrow_to<std::uint16_t>(value, name);
}
inline WireResult<std::int32_t> narrow_i32(std::int64_t value, std::string_view name) {
	return narrow_to<std::int32_t>(value, name);
}
inline WireResult<std::uint32_t> narrow_u32(std::int64_t value, std::string_view name) {
	return narrow_to<std::uint32_t>(value, name);
}

} // namespace qm::client_native
