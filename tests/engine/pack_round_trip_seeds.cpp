// The seeds of the pack round-trip fuzz target (layout in
// pack_round_trip_input.h): packs of plain and encrypted entries, repeated
// and long paths, large entries, the damages and the directory edits the
// target applies.

#include "pack_round_trip_input.h"

#include <fstream>
#include <string>

namespace qmtest::round_trip {

namespace {

void write(const std::string &dir, const std::string &name, const InputWriter &w) {
	std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(w.out.data()), std::streamsize(w.out.size()));
}

// A built path of single-letter-index components, with decorations.
void built_path(InputWriter &w, const std::vector<std::vector<uint8_t>> &components, uint8_t decorations) {
	w.u8(components.size() - 1);
	for (const std::vector<uint8_t> &c : components) {
		w.u8(c.size() - 1);
		for (uint8_t letter : c) {
			w.u8(letter);
		}
	}
	w.u8(decorations);
}

void plain_content(InputWriter &w, const std::string &text) {
	w.u16(text.size()).bytes(text);
}

void patterned_content(InputWriter &w, uint32_t size, uint8_t seed) {
	w.u32(size).u8(seed);
}

// Seeks and reads that cross the start, the end and the middle of an entry,
// and every kind of write.
void operations(InputWriter &w) {
	const struct {
		uint8_t kind;
		uint32_t value;
	} steps[] = {
		{ OpRead, 5 }, { OpSeek, 3 }, { OpRead, 40000 }, { OpSeekEnd, 30 }, { OpRead, 17 },
		{ OpSeekFar, 0 }, { OpRead, 1 }, { OpSeek, 0 }, { OpRead, 0 }, { OpSeekEnd, 0 }, { OpRead, 2 },
		{ OpWrite, 0 }, { OpWrite, 1 }, { OpWrite, 2 }, { OpWrite, 3 }, { OpRead, 3 },
	};
	w.u8(std::size(steps));
	for (const auto &s : steps) {
		w.u8(s.kind).u32(s.value);
	}
}

// A damage or an edit: its fields in input order.
using Step = std::vector<uint32_t>;

// A count, then each step's fields at the given widths in bytes.
void counted(InputWriter &w, const std::vector<Step> &list, const std::vector<int> &widths) {
	w.u8(list.size());
	for (const Step &fields : list) {
		for (size_t i = 0; i < widths.size(); i++) {
			w.le(fields[i], widths[i]);
		}
	}
}

// kind, region, at, value
void damages(InputWriter &w, const std::vector<Step> &list) {
	counted(w, list, { 1, 1, 4, 4 });
}

// entry, field, value
void edits(InputWriter &w, const std::vector<Step> &list) {
	counted(w, list, { 1, 1, 4 });
}

// Three entries: plain "data/a.txt", encrypted "res://scripts//main.gdc", plain "b.bin".
void three_entries(InputWriter &w) {
	w.u8(0).u8(3);
	w.u8(PathBuilt << kPathKindShift);
	built_path(w, { { 3 }, { 0 } }, 0);
	plain_content(w, "config_version=5");
	w.u8(kEncrypted | PathBuilt << kPathKindShift);
	built_path(w, { { 18, 2, 17, 8, 15, 19, 18 }, { 12, 0, 8, 13 } }, kDecorateResPrefix | kDecorateDoubleSlash);
	plain_content(w, "extends Node\nfunc _ready():\n\tpass\n");
	w.u8(kPatterned | PathBuilt << kPathKindShift);
	built_path(w, { { 1 } }, kDecorateDotSlash);
	patterned_content(w, 700, 9);
	operations(w);
}

} // namespace

void write_round_trip_seeds(const std::string &dir) {
	InputWriter empty;
	empty.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
	write(dir, "empty_pack", empty);

	InputWriter intact;
	three_entries(intact);
	damages(intact, {});
	edits(intact, {});
	intact.u8(0x81); // the first entry, named without "res://"
	write(dir, "three_entries", intact);

	const struct {
		const char *name;
		std::vector<Step> list;
	} damaged[] = {
		{ "flip_plain_entry", { { DamageFlip, 3, 4, 0x20 } } },
		{ "flip_encrypted_ciphertext", { { DamageFlip, 4, 45, 0x01 } } },
		{ "flip_encrypted_length", { { DamageFlip, 4, 17, 0x80 } } },
		{ "flip_directory", { { DamageFlip, 2, 60, 0x04 } } },
		{ "flip_trailer", { { DamageFlip, 1, 3, 0xFF } } },
		{ "truncate_in_last_entry", { { DamageTruncate, 5, 300, 0 } } },
		{ "overwrite_encrypted_md5", { { DamageOverwrite, 4, 0, 0x5A0F } } },
		{ "insert_before_directory", { { DamageInsert, 2, 0, 0x0003 } } },
	};
	for (const auto &d : damaged) {
		InputWriter w;
		three_entries(w);
		damages(w, d.list);
		edits(w, {});
		w.u8(1);
		write(dir, d.name, w);
	}

	// One path in three spellings: the first entry is served for all of them.
	InputWriter repeated;
	repeated.u8(4).bytes("\x7f" "ELF").u8(3);
	repeated.u8(PathBuilt << kPathKindShift);
	built_path(repeated, { { 0 }, { 1 }, { 2 } }, 0);
	plain_content(repeated, "first");
	repeated.u8(kEncrypted | PathBuilt << kPathKindShift);
	built_path(repeated, { { 0 }, { 1 }, { 2 } }, kDecorateResPrefix | kDecorateUpLevel);
	plain_content(repeated, "second");
	repeated.u8(PathRaw << kPathKindShift).u8(7).bytes("a/b/./c");
	plain_content(repeated, "third");
	operations(repeated);
	damages(repeated, {});
	edits(repeated, {});
	repeated.u8(2);
	write(dir, "repeated_path", repeated);

	// Paths at and past the length limit, and one that is not UTF-8.
	for (const uint8_t extra : { uint8_t(6), uint8_t(7) }) {
		InputWriter w;
		w.u8(0).u8(2);
		w.u8(PathLong << kPathKindShift).u8(extra).u8('p');
		plain_content(w, "long");
		w.u8(kEncrypted | PathRaw << kPathKindShift).u8(8).bytes("bad\xFFname");
		plain_content(w, "replaced");
		operations(w);
		damages(w, {});
		edits(w, {});
		w.u8(1);
		write(dir, extra == 6 ? "path_4096" : "path_4097", w);
	}

	// A large encrypted entry that the tool writes in several chunks.
	InputWriter large;
	large.u8(0).u8(1);
	large.u8(kEncrypted | kPatterned | PathBuilt << kPathKindShift);
	built_path(large, { { 33, 34, 35 } }, kDecorateResPrefix);
	patterned_content(large, 70000, 3);
	operations(large);
	damages(large, { { DamageFlip, 3, 69000, 0x10 } });
	edits(large, {});
	large.u8(0);
	write(dir, "large_encrypted", large);

	// Directory records that promise more than the file holds, point
	// elsewhere, or call a plain entry encrypted and the other way round.
	const struct {
		const char *name;
		std::vector<Step> list;
	} edited[] = {
		{ "entry_longer_than_the_file", { { 2, EditSize, 100000 } } },
		{ "entry_size_near_the_top", { { 2, EditSizeFromTop, 0 } } },
		{ "entry_offset_moved", { { 0, EditOffset, 3 } } },
		{ "plain_entry_called_encrypted", { { 0, EditFlag, 0 } } },
		{ "encrypted_entry_called_plain", { { 1, EditFlag, 0 }, { 1, EditSize, 20 } } },
	};
	for (const auto &e : edited) {
		InputWriter w;
		three_entries(w);
		damages(w, {});
		edits(w, e.list);
		w.u8(2);
		write(dir, e.name, w);
	}
}

} // namespace qmtest::round_trip
