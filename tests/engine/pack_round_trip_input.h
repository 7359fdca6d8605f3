#pragma once

// The input layout of the pack round-trip fuzz target, shared with the
// generator of its seeds. Fields are little-endian and read in this order;
// reading past the end of the input yields zero bytes, so every input is a
// plan.
//
//   u8 prefix_length, prefix_length bytes     host file the pack is appended to
//   u8 entry_count (mod 9)
//   per entry:
//     u8 flags: bit 0 encrypted, bits 1-2 path kind, bit 3 patterned content
//     path kind 0 (built): u8 components (mod 4, plus 1); per component
//       u8 length (mod 8, plus 1) and that many letter indexes; then u8
//       decorations (bit 0 "res://" in front, bit 1 first "/" doubled,
//       bit 2 "./" in front, bit 3 "zz/../" before the last component)
//     path kind 1 and 3 (raw): u8 length, that many bytes
//     path kind 2 (long): u8 extra (mod 8; length 4090 + extra), u8 fill byte
//     content: patterned: u32 size (mod 70001), u8 seed;
//              else u16 length (mod 4097), that many bytes (fewer if the input ends)
//   u8 operation_count (mod 24), per operation u8 kind (mod 5), u32 value
//   u8 damage_count (mod 6), per damage u8 kind (mod 4), u8 region, u32 at, u32 value
//   u8 edit_count (mod 4), per edit u8 entry, u8 field (mod 4), u32 value:
//     directory records changed before sealing (size, offset, encrypted flag)
//   u8 cat_index

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qmtest::round_trip {

inline constexpr unsigned kMaxEntries = 9;
inline constexpr uint8_t kEncrypted = 1;
inline constexpr uint8_t kPatterned = 8;
inline constexpr unsigned kPathKindShift = 1;
enum PathKind : uint8_t { PathBuilt = 0, PathRaw = 1, PathLong = 2 };

inline constexpr uint8_t kDecorateResPrefix = 1;
inline constexpr uint8_t kDecorateDoubleSlash = 2;
inline constexpr uint8_t kDecorateDotSlash = 4;
inline constexpr uint8_t kDecorateUpLevel = 8;

inline constexpr uint32_t kMaxPatternSize = 70000;
inline constexpr uint32_t kMaxContentLength = 4096;
inline constexpr unsigned kMaxOperations = 24;
inline constexpr unsigned kMaxDamages = 6;
inline constexpr unsigned kMaxEdits = 4;

// Operations on an opened entry; the value is reduced against the entry's
// size. OpWrite tries to store, resize, flush or reopen (value mod 4).
enum Operation : uint8_t { OpSeek = 0, OpSeekFar = 1, OpSeekEnd = 2, OpRead = 3, OpWrite = 4 };
// Damages of the sealed file. Regions: 0 the whole file, 1 the trailer,
// 2 the directory block, 3 + i entry i's bytes (mod the choices present).
enum Damage : uint8_t { DamageFlip = 0, DamageTruncate = 1, DamageOverwrite = 2, DamageInsert = 3 };
// Edits of a directory record: size = value, size = 2^64 - 1 - value,
// offset = value mod (directory offset + 2), encrypted flag flipped.
enum Edit : uint8_t { EditSize = 0, EditSizeFromTop = 1, EditOffset = 2, EditFlag = 3 };

// Letters of built path components; some take more than one UTF-8 byte.
inline const std::vector<std::string> &path_letters() {
	static const std::vector<std::string> letters = {
		"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
		"n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
		"0", "1", "7", "_", "-", ".", " ", "\xC3\xA9", "\xE2\x9C\x93", "\xF0\x9F\x90\x89"
	};
	return letters;
}

class InputReader {
	const uint8_t *data;
	size_t size;
	size_t at = 0;

public:
	InputReader(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}

	uint64_t le(int bytes) {
		uint64_t value = 0;
		for (int i = 0; i < bytes; i++) {
			value |= uint64_t(at < size ? data[at] : 0) << (8 * i);
			at++;
		}
		return value;
	}
	uint8_t u8() { return uint8_t(le(1)); }
	uint16_t u16() { return uint16_t(le(2)); }
	uint32_t u32() { return uint32_t(le(4)); }
	// Up to n bytes, fewer when the input ends.
	std::vector<uint8_t> bytes(size_t n) {
		const size_t start = at < size ? at : size;
		const size_t count = n < size - start ? n : size - start;
		at += n;
		return std::vector<uint8_t>(data + start, data + start + count);
	}
};

// Writes the target's seed files into dir.
void write_round_trip_seeds(const std::string &dir);

class InputWriter {
public:
	std::vector<uint8_t> out;

	InputWriter &le(uint64_t value, int bytes) {
		for (int i = 0; i < bytes; i++) {
			out.push_back(uint8_t(value >> (8 * i)));
		}
		return *this;
	}
	InputWriter &u8(uint64_t value) { return le(value, 1); }
	InputWriter &u16(uint64_t value) { return le(value, 2); }
	InputWriter &u32(uint64_t value) { return le(value, 4); }
	InputWriter &bytes(const std::string &text) {
		out.insert(out.end(), text.begin(), text.end());
		return *this;
	}
};

} // namespace qmtest::round_trip
