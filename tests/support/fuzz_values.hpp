// Script values made from fuzz bytes, for fuzzing what the library does with
// the values scripts hand it: any type, nested, and values shaped like a
// good argument but changed the ways a script can get them wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qm_host/values.hpp"

namespace qm::test {

// Fuzz bytes read as a sequence of choices; reading past the end gives zeros,
// so every choice has a plain default.
class FuzzChoices {
public:
	FuzzChoices(const std::uint8_t *data, std::size_t size) :
			data_(data), size_(size) {}

	bool done() const { return used_ >= size_; }
	std::uint8_t byte();
	// True with a chance of about `in_256` / 256 (false once the bytes are used up).
	bool chance(unsigned in_256);
	// 0 .. bound - 1 (0 when bound is 0).
	std::size_t below(std::size_t bound);
	// Mostly the edges of the integer types (0, ±1, the limits of the 8-, 16-,
	// 32- and 64-bit types, signed and unsigned as int64), else any 64 bits.
	std::int64_t integer();
	// Mostly edges (zeros, halves, NaN, infinities, the float32 limits), else any 64 bits.
	double real();
	// Up to 24 bytes, not always UTF-8.
	std::string text();

private:
	const std::uint8_t *data_;
	std::size_t size_;
	std::size_t used_ = 0;
};

// Any value a script can pass: nil, bool, int, float, String, StringName,
// Vector2, Rect2, Array, Dictionary, the packed arrays and a null object;
// containers nest up to `depth` levels.
host::Variant any_value(FuzzChoices &choices, int depth = 2);

// A value of the type with fuzzed contents (as any_value makes them; Arrays
// and Dictionaries hold values of any type); a null object for OBJECT and
// the type's default value for the types any_value never makes.
host::Variant value_of_type(FuzzChoices &choices, host::VariantType type);

// A value shaped like `example` as a script might hand it in instead: mostly
// the same shape with changed leaves (edge integers, other texts, flipped
// flags), sometimes a part of another type, a Dictionary key dropped or an
// extra one added, an Array or packed array element dropped, repeated or
// changed, a packed array replaced by a fresh one. The example is not
// changed.
host::Variant value_like(FuzzChoices &choices, const host::Variant &example);

} // namespace qm::test
