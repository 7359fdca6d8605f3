#pragma once

// Stand-in for the engine's core/typedefs.h: the handful of macros the pack,
// file and joypad code relies on.

#include <cstddef>
#include <cstdint>
#include <cstring>

#define _FORCE_INLINE_ inline
#define _ALWAYS_INLINE_ inline

#ifndef likely
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#endif

#define FUNCTION_STR __FUNCTION__

// Stringify after expansion, so a condition written with named flags is
// reported with their values, as the engine does.
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)

template <typename T>
constexpr T MIN(const T a, const T b) {
	return a < b ? a : b;
}

template <typename T>
constexpr T MAX(const T a, const T b) {
	return a > b ? a : b;
}
