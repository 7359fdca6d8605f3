// The flags byte of a tick batch's motion row: bit 0 the row carries a
// position, bit 1 it carries a facing, bits 2 to 4 the facing (a heading,
// 0 to 7); bits 5 to 7 are unused.
#pragma once

#include <cstdint>

namespace qm::client_native::motion_row {

inline constexpr std::uint8_t kHasPosition = 1u << 0;
inline constexpr std::uint8_t kHasFacing = 1u << 1;
inline constexpr unsigned kFacingShift = 2;
inline constexpr std::uint8_t kFacingMask = 0x7;
inline constexpr std::uint8_t kMaxHeading = 7;

} // namespace qm::client_native::motion_row
