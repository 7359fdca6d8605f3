/*
 * Builds script values out of fuzz bytes, either from scratch by type or by walking an example and
 * changing parts of it. All builders draw from the one FuzzChoices they are handed, so the order
 * of draws decides what an input means, and adding or moving a draw changes the value an existing
 * input gives. When the bytes run out, byte gives 0, below gives 0 and chance gives false, which
 * ends the open-ended loops. Nesting is bounded by a depth in fresh values and by the example's
 * own shape in changed ones.
 */
#include "fuzz_values.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace qm::test {
namespace {

using host::Variant;

// The limits sit on both sides of narrower types: 255 fits uint8 but not int8. The last entry, 2
// to the power 32, has its low 32 bits all zero, so cutting it to 32 bits would give 0.
constexpr std::array<std::int64_t, 18> kEdgeIntegers = {
	0, 1, -1, 2, 7, 8,
	std::numeric_limits<std::int8_t>::min(), std::numeric_limits<std::int8_t>::max(), std::numeric_limits<std::uint8_t>::max(),
	std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::uint16_t>::max(),
	std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max(),
	std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), std::int64_t(1) << 32,
};

// The float32 limits are exact as doubles, while 1e300 is finite as a double but too large for a
// float32. Negative zero compares equal to zero and differs only in its sign bit.
constexpr std::array<double, 12> kEdgeReals = {
	0.0, -0.0, 0.5, -1.5, 1e300, -1e300,
	std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
	std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 9007199254740993.0,
};

template <class Packed>
Packed packed_of(FuzzChoices &choices, auto &&element) {
	// The length, 0 to 5, is drawn before the elements, and the element callable runs once for
	// each.
	std::vector<typename Packed::value_type> values(choices.below(6));
	for (auto &value : values) {
		value = element();
	}
	return Packed(std::move(values));
}

// The leaf types any_value picks from, by one choice.
constexpr std::array<host::VariantType, 13> kLeafTypes = {
	GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_FLOAT,
	GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_STRING_NAME, GDEXTENSION_VARIANT_TYPE_VECTOR2, GDEXTENSION_VARIANT_TYPE_RECT2,
	GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY,
	GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, GDEXTENSION_VARIANT_TYPE_OBJECT,
};

Variant leaf_value(FuzzChoices &choices) {
	// One byte picks the type: 15 % 13 is 2, an int. A used-up input picks entry 0, nil.
	return value_of_type(choices, kLeafTypes[choices.below(kLeafTypes.size())]);
}

// Containers of up to four values of any type, nested up to `depth` levels.
Variant array_of(FuzzChoices &choices, int depth) {
	host::Array made;
	// The count, 0 to 4, is drawn once, before the elements. At depth 0 any_value makes leaves
	// only, which ends the nesting.
	for (std::size_t i = choices.below(5); i > 0; --i) {
		made.push_back(any_value(choices, depth));
	}
	return Variant(made);
}

Variant dictionary_of(FuzzChoices &choices, int depth) {
	host::Dictionary made;
	for (std::size_t i = choices.below(5); i > 0; --i) {
		// Keys are leaves, so an Array or Dictionary never becomes a key here, though a packed
		// array can.
		made.set(leaf_value(choices), any_value(choices, depth));
	}
	return Variant(made);
}

// An integer near the example's: the same, one off, or an edge.
std::int64_t integer_like(FuzzChoices &choices, std::int64_t example) {
	// The steps up and down are done unsigned because signed overflow is undefined; the largest
	// int64 plus one wraps to the smallest. With no bytes left the example comes back as it is.
	switch (choices.below(4)) {
		case 0: return example;
		case 1: return static_cast<std::int64_t>(static_cast<std::uint64_t>(example) + 1);
		case 2: return static_cast<std::int64_t>(static_cast<std::uint64_t>(example) - 1);
		default: return choices.integer();
	}
}

// A packed array like the example's: mostly its elements, each kept, changed
// (by `element_like`), dropped or repeated; sometimes a fresh one (by `element`).
template <class Packed>
Variant packed_like(FuzzChoices &choices, const Packed &example, auto &&element_like, auto &&element) {
	// One time in eight the example is ignored and a new array of up to five elements is made.
	if (choices.chance(32)) {
		return Variant(packed_of<Packed>(choices, element));
	}
	std::vector<typename Packed::value_type> made;
	for (const auto &value : example.values()) {
		// Of 16 outcomes one drops the element, one doubles it, two change it and twelve keep it.
		// Once the bytes are used up, below gives 0, so the remaining elements are dropped.
		switch (choices.below(16)) {
			case 0: break; // dropped
			case 1:
				made.push_back(value);
				made.push_back(value);
				break;
			case 2:
			case 3: made.push_back(element_like(value)); break;
			default: made.push_back(value); break;
		}
	}
	return Variant(Packed(std::move(made)));
}

Variant dictionary_like(FuzzChoices &choices, const host::Dictionary &example) {
	host::Dictionary made;
	for (const auto &[key, value] : example.entries()) {
		// A key's value is replaced by any value, or kept whole, in one case of 16 each; 13 of 16
		// go back through value_like, which can change nested parts. A used-up input drops the
		// remaining keys.
		switch (choices.below(16)) {
			case 0: break; // dropped
			case 1: made.set(key, any_value(choices)); break;
			case 2: made.set(key, value); break; // as it was
			default: made.set(key, value_like(choices, value)); break;
		}
	}
	// Each added key needs a fresh byte below 24, so the loop stops at the latest when the input
	// is used up. About four in five of these keys are Strings.
	while (choices.chance(24)) {
		made.set(choices.chance(200) ? Variant(host::String(choices.text())) : leaf_value(choices), any_value(choices));
	}
	return Variant(made);
}

Variant array_like(FuzzChoices &choices, const host::Array &example) {
	host::Array made;
	for (const Variant &element : example.items()) {
		switch (choices.below(16)) {
			case 0: break; // dropped
			case 1: made.push_back(any_value(choices)); break;
			case 2:
				// The two copies are drawn separately and may differ, unlike a doubled element in
				// packed_like, which is pushed twice unchanged.
				made.push_back(value_like(choices, element));
				made.push_back(value_like(choices, element));
				break;
			default: made.push_back(value_like(choices, element)); break;
		}
	}
	// The emptiness test must come first, as back has no element to return on an empty array. The
	// extra element is modelled on the example's last one even if that was dropped above.
	if (!example.items().empty() && choices.chance(24)) {
		made.push_back(value_like(choices, example.items().back()));
	}
	return Variant(made);
}

} // namespace

std::uint8_t FuzzChoices::byte() {
	// The position never passes the size, so with a size of 0 the data pointer is not read at all.
	return used_ < size_ ? data_[used_++] : 0;
}

bool FuzzChoices::chance(unsigned in_256) {
	// Without the done test, the zeros past the end would pass every chance above 0 and the loop
	// in dictionary_like would never stop. While bytes remain, a call uses up one of them whatever
	// the answer.
	return !done() && byte() < in_256;
}

std::size_t FuzzChoices::below(std::size_t bound) {
	// A single byte is drawn, so a bound above 256 still gives at most 255. A bound of 0 draws
	// nothing and avoids a modulo by zero.
	return bound == 0 ? 0 : byte() % bound;
}

std::int64_t FuzzChoices::integer() {
	const std::uint8_t pick = byte();
	// 36 of the 256 picks give an edge, two for each entry: pick 20 gives entry 2, which is -1.
	// The other picks are followed by eight bytes, the first becoming the most significant.
	if (pick < 2 * kEdgeIntegers.size()) {
		return kEdgeIntegers[pick % kEdgeIntegers.size()];
	}
	std::uint64_t bits = 0;
	for (int i = 0; i < 8; ++i) {
		bits = (bits << 8) | byte();
	}
	return static_cast<std::int64_t>(bits);
}

double FuzzChoices::real() {
	const std::uint8_t pick = byte();
	if (pick < 2 * kEdgeReals.size()) {
		return kEdgeReals[pick % kEdgeReals.size()];
	}
	// Picks 24 to 127 give quarter steps from -32.0 to 31.75; a byte of 6 becomes 1.5. Higher
	// picks take eight bytes as the raw bits of a double, so these can also be NaN or infinite.
	if (pick < 128) {
		return static_cast<double>(static_cast<std::int8_t>(byte())) / 4.0;
	}
	std::uint64_t bits = 0;
	for (int i = 0; i < 8; ++i) {
		bits = (bits << 8) | byte();
	}
	return std::bit_cast<double>(bits);
}

std::string FuzzChoices::text() {
	// The length, 0 to 24, comes first; if the bytes run out within the text, the rest of it is
	// zero bytes.
	std::string made(below(25), '\0');
	for (char &c : made) {
		c = static_cast<char>(byte());
	}
	return made;
}

Variant value_of_type(FuzzChoices &choices, host::VariantType type) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return Variant();
		case GDEXTENSION_VARIANT_TYPE_BOOL: return Variant(choices.chance(128));
		case GDEXTENSION_VARIANT_TYPE_INT: return Variant(choices.integer());
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return Variant(choices.real());
		case GDEXTENSION_VARIANT_TYPE_STRING: return Variant(host::String(choices.text()));
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return Variant(host::StringName(choices.text()));
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: return Variant(host::Vector2{ float(choices.real()), float(choices.real()) });
		// Braces fix the order of the four draws from left to right, which function arguments
		// would not.
		case GDEXTENSION_VARIANT_TYPE_RECT2: return Variant(host::Rect2{ { float(choices.real()), float(choices.real()) }, { float(choices.real()), float(choices.real()) } });
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return Variant(packed_of<host::PackedByteArray>(choices, [&] { return choices.byte(); }));
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return Variant(packed_of<host::PackedInt32Array>(choices, [&] { return std::int32_t(choices.integer()); }));
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return Variant(packed_of<host::PackedInt64Array>(choices, [&] { return choices.integer(); }));
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: return Variant(packed_of<host::PackedStringArray>(choices, [&] { return host::String(choices.text()); }));
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return Variant(static_cast<host::HostObject *>(nullptr));
		// Depth 1 lets an element be a container of leaves, the same two levels that any_value
		// reaches with its default depth.
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return array_of(choices, 1);
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return dictionary_of(choices, 1);
		default: return Variant::default_of(type);
	}
}

Variant any_value(FuzzChoices &choices, int depth) {
	if (depth > 0) {
		// Arrays and Dictionaries take 24 of 256 picks each. At depth 0 this byte is not drawn at
		// all.
		const std::uint8_t kind = choices.byte();
		if (kind < 24) {
			return array_of(choices, depth - 1);
		}
		if (kind < 48) {
			return dictionary_of(choices, depth - 1);
		}
	}
	return leaf_value(choices);
}

Variant value_like(FuzzChoices &choices, const Variant &example) {
	// This one-in-32 change to any type is tried again for each nested value that recurses here,
	// so a part deep in the example can change type while its surroundings keep their shape.
	if (choices.chance(8)) {
		return any_value(choices);
	}
	switch (example.type()) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return Variant(choices.chance(64) ? !example.as<bool>() : example.as<bool>());
		case GDEXTENSION_VARIANT_TYPE_INT: return Variant(integer_like(choices, example.as<std::int64_t>()));
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return choices.chance(64) ? Variant(choices.real()) : example;
		case GDEXTENSION_VARIANT_TYPE_STRING: return choices.chance(64) ? Variant(host::String(choices.text())) : example;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return dictionary_like(choices, example.as<host::Dictionary>());
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return array_like(choices, example.as<host::Array>());
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: {
			const auto any_byte = [&] { return choices.byte(); };
			return packed_like(choices, example.as<host::PackedByteArray>(), [&](std::uint8_t) { return choices.byte(); }, any_byte);
		}
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY:
			// The cast back to 32 bits wraps: 2147483647 plus one becomes -2147483648.
			return packed_like(
					choices, example.as<host::PackedInt32Array>(), [&](std::int32_t value) { return static_cast<std::int32_t>(integer_like(choices, value)); },
					[&] { return static_cast<std::int32_t>(choices.integer()); });
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY:
			return packed_like(
					choices, example.as<host::PackedInt64Array>(), [&](std::int64_t value) { return integer_like(choices, value); }, [&] { return choices.integer(); });
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: {
			const auto any_text = [&] { return host::String(choices.text()); };
			return packed_like(choices, example.as<host::PackedStringArray>(), [&](const host::String &) { return any_text(); }, any_text);
		}
		// Types without a case, such as nil, StringName or Vector2, change only through the draw
		// at the top.
		default: return example;
	}
}

} // namespace qm::test
