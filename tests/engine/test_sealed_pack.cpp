// Sealed packs through the reader, the pack source and the registry.

#include "core/io/file_access_pack.h"
#include "core/io/sealed_pack.h"
#include "engine_test_support.h"
#include "sealed_pack_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

using namespace qmtest;

namespace {

const Key kKey = key_from_hex(QM_TEST_PACK_KEY_HEX);

// One flipped bit is enough for a wrong key, so the refusals show that nearly the right key does
// not do.
Key other_key() {
	Key k = kKey;
	k[7] ^= 0x20;
	return k;
}

// These two texts are compared whole with what the engine prints, so a change of wording in the
// engine breaks the tests that use them.
const std::string kMd5Message = "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.";
const std::string kPastEndMessage = "Condition \"p_base->get_length() < base + length\" is true. Returning: ERR_FILE_CORRUPT";

SealedPackWriter sample_writer() {
	SealedPackWriter w;
	w.key = kKey;
	w.add("res://project.binary", bytes_of("config_version=5"));
	w.add("scripts/main.gdc", bytes_of("extends Node\nfunc _ready():\n\tpass\n"), true);
	w.add("res://extension_list.cfg", bytes_of("res://quillmere_native.gdextension\n"));
	return w;
}

Bytes host_executable_bytes() {
	// The literal is split because a hex escape takes as many hex digits as follow: in one piece,
	// the E of ELF would become part of the escape.
	Bytes host = bytes_of("\x7f" "ELF host executable image");
	// The row that strips the host image from a pack cuts exactly these 1000 bytes.
	host.resize(1000, 0xCC);
	return host;
}

// Put into a list before a read, this entry tells the outcomes apart: a successful read must drop
// it, a refused one must leave it alone.
SealedPackEntry sentinel_entry() {
	SealedPackEntry e;
	e.path = "sentinel";
	e.size = 77;
	return e;
}

// The registry member serves tests that load packs into a single registry. Tests that loop over
// cases build a fresh one for each case, because entries would otherwise pile up and spoil the
// file counts.
class SealedPackTest : public ::testing::Test {
protected:
	TempDir dir;
	PackedData registry;
	EngineOutput output;

	// Looped cases share the default name, so each write has to replace the previous pack in full.
	std::string write_pack(const Bytes &bytes, const std::string &name = "game.pck") {
		return dir.write(name, bytes);
	}

	// Reads a pack file directly with the reader, skipping the registry.
	bool read_directory(const std::string &path, Vector<SealedPackEntry> &entries) {
		Ref<FileAccess> f = FileAccess::open(string_of(path), FileAccess::READ | FileAccess::SKIP_PACK);
		// ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is
		// recorded here and the read still goes ahead.
		EXPECT_TRUE(f.is_valid()) << path;
		return read_sealed_directory(f, entries);
	}
};

TEST_F(SealedPackTest, ReadsEveryRecordInDirectoryOrder) {
	SealedPackWriter w = sample_writer();
	std::vector<DirectoryRecord> written;
	// The hook runs inside build() and copies the records with their final offsets and sizes, so
	// written is empty until build() has returned.
	w.edit_records = [&](std::vector<DirectoryRecord> &records, uint64_t) { written = records; };
	const std::string path = write_pack(w.build());

	// What the list held before is replaced, not added to.
	Vector<SealedPackEntry> entries;
	entries.push_back(sentinel_entry());
	ASSERT_TRUE(read_directory(path, entries));
	ASSERT_EQ(entries.size(), int64_t(written.size()));
	for (size_t i = 0; i < written.size(); i++) {
		const SealedPackEntry &e = entries[int64_t(i)];
		EXPECT_EQ(std_of(e.path), written[i].path);
		EXPECT_EQ(e.offset, written[i].offset);
		EXPECT_EQ(e.size, written[i].size);
		EXPECT_EQ(0, memcmp(e.md5, written[i].md5.data(), 16));
		// A flags value of 1 marks an encrypted entry and 0 a plain one; the refused table shows
		// that other values are not accepted.
		EXPECT_EQ(e.encrypted, written[i].flags == 1);
	}
	EXPECT_TRUE(output.errors.empty());
	EXPECT_TRUE(output.lines.empty());
}

struct AcceptedCase {
	const char *name;
	std::function<void(SealedPackWriter &)> setup;
	std::vector<std::string> registered; // paths the registry must then hold
};

// These rows mark the outer edge of what the reader takes. entry_count decides how many records
// are read, whatever plaintext follows: 1 with three records present yields one file. Limits are
// inclusive, so a path of 4096 bytes and a record offset equal to directory_offset both pass. A
// directory_size of 0 passes because the encrypted stream carries its own length.
const AcceptedCase kAccepted[] = {
	{ "empty directory", [](SealedPackWriter &w) { w.entries.clear(); }, {} },
	{ "extra plaintext after the last record",
			[](SealedPackWriter &w) { w.edit_directory = [](Bytes &p) { p.insert(p.end(), 23, 0xAB); }; },
			{ "project.binary", "scripts/main.gdc", "extension_list.cfg" } },
	{ "entry_count 0 with records present is an empty pack",
			[](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.entry_count = 0; }; }, {} },
	{ "entry_count below the records present reads only the first",
			[](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.entry_count = 1; }; },
			{ "project.binary" } },
	{ "path_length 4096", [](SealedPackWriter &w) { w.add(std::string(4096, 'p'), bytes_of("long")); },
			{ "project.binary", "scripts/main.gdc", "extension_list.cfg", std::string(4096, 'p') } },
	{ "record offset equal to directory_offset",
			[](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t dir) { r[0].offset = dir; }; },
			{ "project.binary", "scripts/main.gdc", "extension_list.cfg" } },
	{ "entry size is not checked against the file",
			[](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t) { r[0].size = UINT64_MAX; }; },
			{ "project.binary", "scripts/main.gdc", "extension_list.cfg" } },
	{ "directory_size is only a bound",
			[](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_size = 0; }; },
			{ "project.binary", "scripts/main.gdc", "extension_list.cfg" } },
	{ "empty path is entered as it is", [](SealedPackWriter &w) { w.add("", bytes_of("nameless")); },
			{ "project.binary", "scripts/main.gdc", "extension_list.cfg", "" } },
	{ "pack appended to a host file", [](SealedPackWriter &w) { w.prefix = host_executable_bytes(); },
			{ "project.binary", "scripts/main.gdc", "extension_list.cfg" } },
};

TEST_F(SealedPackTest, AcceptsPacksTheFormatAllows) {
	for (const AcceptedCase &c : kAccepted) {
		SCOPED_TRACE(c.name);
		// Starting from an empty registry makes the count below belong to this case alone.
		PackedData fresh;
		SealedPackWriter w = sample_writer();
		c.setup(w);
		const std::string path = write_pack(w.build());

		Vector<SealedPackEntry> entries;
		EXPECT_TRUE(read_directory(path, entries));
		EXPECT_EQ(fresh.add_pack(string_of(path), false, 0), OK);
		for (const std::string &p : c.registered) {
			EXPECT_TRUE(fresh.has_path(string_of("res://" + p))) << p;
		}
		// With the path checks above, an equal count means that no further path was entered.
		EXPECT_EQ(fresh.get_file_count(), int(c.registered.size()));
		EXPECT_TRUE(output.errors.empty());
	}
}

struct RefusedCase {
	const char *name;
	std::function<Bytes()> make;
	// Null demands that the refusal prints nothing at all. A message shows that the engine's
	// encrypted stream was reached and refused the directory itself.
	const std::string *engine_message; // the one error the engine prints, or none
};

// Edits go through the writer, so the seal matches the edited header, as the accepted rows with
// edit_header show. A row therefore fails on the field it changes and not on the trailer check
// before it.
Bytes build_with(const std::function<void(SealedPackWriter &)> &setup) {
	SealedPackWriter w = sample_writer();
	setup(w);
	return w.build();
}

Bytes with_reserved(uint32_t reserved) {
	// The inner lambda runs in build(), after the setup function has returned, so it holds its own
	// copy of the value.
	return build_with([reserved](SealedPackWriter &w) { w.edit_header = [reserved](SealedHeader &h) { h.reserved = reserved; }; });
}

// The rows follow the reader inwards: trailer, header bounds, encrypted directory, records. Values
// near 2^64 catch a bounds check that adds and wraps: an offset of UINT64_MAX - 7 plus a block of
// 100 bytes comes to 92, which looks well inside the file. Values off by one stand just beyond the
// limits that the accepted rows reach.
const RefusedCase kRefused[] = {
	{ "empty file", [] { return Bytes{}; }, nullptr },
	{ "31-byte file", [] { Bytes b = sample_writer().build(); return Bytes(b.end() - 31, b.end()); }, nullptr },
	{ "32 bytes of noise", [] { Bytes b(32); for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 37 + 11); return b; }, nullptr },
	{ "data with a random trailer", [] { Bytes b = sample_writer().build(); for (size_t i = b.size() - 32; i < b.size(); i++) b[i] = uint8_t(i * 131); return b; }, nullptr },
	{ "engine standard pack layout", [] { Bytes b = bytes_of("GDPC"); b.resize(400, 0x02); return b; }, nullptr },
	{ "zip archive", [] { Bytes b = bytes_of("PK\x03\x04"); b.resize(300, 0x00); Bytes end = bytes_of("PK\x05\x06"); b.insert(b.end(), end.begin(), end.end()); b.resize(b.size() + 18, 0); return b; }, nullptr },
	{ "sealed with another key", [] { return build_with([](SealedPackWriter &w) { w.key = other_key(); }); }, nullptr },
	{ "other trailer label", [] { return build_with([](SealedPackWriter &w) { w.trailer_label = "quillmere.trailes"; }); }, nullptr },
	{ "other check label", [] { return build_with([](SealedPackWriter &w) { w.check_label = "quillmere.chock"; }); }, nullptr },
	// One non-zero byte of the reserved field at a time, each a valid seal.
	{ "reserved byte 0 set", [] { return with_reserved(0x00000001); }, nullptr },
	{ "reserved byte 1 set", [] { return with_reserved(0x00000100); }, nullptr },
	{ "reserved byte 2 set", [] { return with_reserved(0x00010000); }, nullptr },
	{ "reserved byte 3 set", [] { return with_reserved(0x01000000); }, nullptr },
	{ "reserved top bit set", [] { return with_reserved(0x80000000); }, nullptr },
	// Within the bounds: the stream is opened, and its fields run into the trailer.
	{ "directory_offset at the trailer's start", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_offset += h.directory_size; h.directory_size = 0; }; }); }, &kPastEndMessage },
	{ "directory_offset one past the trailer's start", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_offset += h.directory_size + 1; h.directory_size = 0; }; }); }, nullptr },
	{ "directory_offset near 2^64", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_offset = UINT64_MAX - 7; }; }); }, nullptr },
	{ "directory block one byte into the trailer", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_size += 1; }; }); }, nullptr },
	// Both are eight bytes: a directory placed right by their low bytes alone is not enough.
	{ "directory_offset 2^32 past its block", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_offset += uint64_t(1) << 32; }; }); }, nullptr },
	{ "directory_size 2^32 past its block", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_size += uint64_t(1) << 32; }; }); }, nullptr },
	{ "directory_size near 2^64", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.directory_size = UINT64_MAX; }; }); }, nullptr },
	{ "directory encrypted with another key", [] { return build_with([](SealedPackWriter &w) { w.directory_key = other_key(); }); }, &kMd5Message },
	{ "directory that decrypts to garbage", [] { return build_with([](SealedPackWriter &w) { w.edit_directory_block = [](Bytes &b) { b[45] ^= 0x01; }; }); }, &kMd5Message },
	{ "directory stream length near 2^64", [] { return build_with([](SealedPackWriter &w) { w.edit_directory_block = [](Bytes &b) { for (int i = 16; i < 24; i++) b[size_t(i)] = 0xFF; }; }); }, &kPastEndMessage },
	{ "entry_count far beyond the directory", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.entry_count = UINT32_MAX; }; }); }, nullptr },
	// entry_count is four bytes: records that fill its low bytes are not enough.
	{ "entry_count 2^16 beyond the records", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.entry_count += 0x10000; }; }); }, nullptr },
	{ "entry_count 2^24 beyond the records", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.entry_count += 0x1000000; }; }); }, nullptr },
	{ "entry_count one beyond the records", [] { return build_with([](SealedPackWriter &w) { w.edit_header = [](SealedHeader &h) { h.entry_count += 1; }; }); }, nullptr },
	{ "path_length 4097 after valid records", [] { return build_with([](SealedPackWriter &w) { w.add(std::string(4097, 'p'), bytes_of("long")); }); }, nullptr },
	{ "path_length near 2^32", [] { return build_with([](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t) { r[2].path_length = UINT32_MAX; }; }); }, nullptr },
	{ "record offset one past directory_offset", [] { return build_with([](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t dir) { r[1].offset = dir + 1; }; }); }, nullptr },
	{ "record offset near 2^64", [] { return build_with([](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t) { r[2].offset = UINT64_MAX; }; }); }, nullptr },
	{ "flags 2", [] { return build_with([](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t) { r[2].flags = 2; }; }); }, nullptr },
	{ "flags 3", [] { return build_with([](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t) { r[1].flags = 3; }; }); }, nullptr },
	{ "flags with only the top bit", [] { return build_with([](SealedPackWriter &w) { w.edit_records = [](std::vector<DirectoryRecord> &r, uint64_t) { r[0].flags = 0x80000000u; }; }); }, nullptr },
	{ "plaintext one byte short of the last path", [] { return build_with([](SealedPackWriter &w) { w.edit_directory = [](Bytes &p) { p.pop_back(); }; }); }, nullptr },
	{ "plaintext ends inside a record's fixed fields", [] { return build_with([](SealedPackWriter &w) { w.edit_directory = [](Bytes &p) { p.resize(20); }; }); }, nullptr },
	{ "pack moved off the host file it was written for", [] {
		 SealedPackWriter w = sample_writer();
		 w.prefix = host_executable_bytes();
		 Bytes b = w.build();
		 // The trailer still verifies, but offsets count from the start of the file the pack was
		 // written into, so directory_offset now points 1000 bytes too far.
		 return Bytes(b.begin() + 1000, b.end());
	 },
			nullptr },
};

TEST_F(SealedPackTest, RefusesMalformedPacksWithoutRegisteringAnything) {
	for (const RefusedCase &c : kRefused) {
		SCOPED_TRACE(c.name);
		// The capture belongs to the fixture and lives through all rows. Its lines need no
		// clearing, because no row may print one.
		output.errors.clear();
		PackedData fresh;
		const std::string path = write_pack(c.make());

		Vector<SealedPackEntry> entries;
		// The list must stay untouched even when the fault comes late, as in the row where three
		// good records precede a path of 4097 bytes. The reader may hand over its entries only
		// after the last record has passed.
		entries.push_back(sentinel_entry());
		EXPECT_FALSE(read_directory(path, entries));
		ASSERT_EQ(entries.size(), 1);
		EXPECT_EQ(std_of(entries[0].path), "sentinel");

		EXPECT_EQ(fresh.add_pack(string_of(path), false, 0), ERR_FILE_UNRECOGNIZED);
		// No entry may be registered before the whole directory has been accepted; a partly loaded
		// pack would show here as a count above 0.
		EXPECT_EQ(fresh.get_file_count(), 0);

		// Only the engine's encrypted stream may speak, once per read.
		if (c.engine_message) {
			EXPECT_EQ(output.errors, std::vector<std::string>(2, *c.engine_message));
		} else {
			EXPECT_TRUE(output.errors.empty());
		}
		EXPECT_TRUE(output.lines.empty());
	}
}

// Each of the 32 trailer bytes is changed in its lowest bit, its highest bit and all its bits,
// which makes 96 damaged packs. None may pass, and none may get as far as the encrypted stream,
// which would print an error.
TEST_F(SealedPackTest, AnyChangedTrailerByteIsRefusedSilently) {
	const Bytes pack = sample_writer().build();
	for (size_t i = pack.size() - 32; i < pack.size(); i++) {
		for (uint8_t flip : { uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF) }) {
			SCOPED_TRACE("byte " + std::to_string(i - (pack.size() - 32)) + " xor " + std::to_string(flip));
			Bytes damaged = pack;
			damaged[i] ^= flip;
			const std::string path = write_pack(damaged);
			Vector<SealedPackEntry> entries;
			EXPECT_FALSE(read_directory(path, entries));
			EXPECT_EQ(entries.size(), 0);
		}
	}
	EXPECT_TRUE(output.errors.empty());
}

TEST_F(SealedPackTest, NonZeroOffsetIsRefusedWithoutAMessage) {
	const std::string path = write_pack(sample_writer().build());
	PackedSourcePCK source;
	for (uint64_t offset : { uint64_t(1), uint64_t(1000), UINT64_MAX }) {
		EXPECT_FALSE(source.try_open_pack(string_of(path), false, offset)) << offset;
	}
	// Counted before the successful open at the end, which does register files.
	EXPECT_EQ(registry.get_file_count(), 0);
	EXPECT_TRUE(output.errors.empty());
	EXPECT_TRUE(output.lines.empty());

	// The same file is a valid pack at offset 0.
	EXPECT_TRUE(source.try_open_pack(string_of(path), false, 0));
}

// Only the refusal and the empty registry are asserted; what the engine prints for these paths is
// left open.
TEST_F(SealedPackTest, MissingOrUnreadablePathIsRefused) {
	PackedSourcePCK source;
	EXPECT_FALSE(source.try_open_pack(string_of(dir.path("absent.pck")), false, 0));
	EXPECT_FALSE(source.try_open_pack(string_of(dir.path("")), false, 0)); // a directory
	EXPECT_EQ(registry.get_file_count(), 0);
}

// Path bytes go through the engine's UTF-8 decoder as they are: malformed
// sequences become U+FFFD (the decoder reports them) and the pack still loads.
TEST_F(SealedPackTest, MalformedUtf8PathIsDecodedNotRefused) {
	SealedPackWriter w;
	w.key = kKey;
	// C3 A9 is the UTF-8 form of an accented e. The escape ends at the dot, which is no hex digit.
	w.add("res://caf\xC3\xA9.txt", bytes_of("accent"));
	// The byte FF occurs in no valid UTF-8 sequence, so the decoder has to replace it.
	w.add("res://bad\xFFname.txt", bytes_of("replaced"));
	const std::string path = write_pack(w.build());

	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);
	EXPECT_EQ(read_through_engine("res://caf\xC3\xA9.txt"), "accent");
	// EF BF BD is U+FFFD in UTF-8, so the file is found under its repaired name.
	EXPECT_EQ(read_through_engine("res://bad\xEF\xBF\xBDname.txt"), "replaced");
	// The single report belongs to the FF byte; the valid accented path adds none.
	EXPECT_EQ(output.errors.size(), 1u);
}

TEST_F(SealedPackTest, FilesAreServedUnderTheirSimplifiedPaths) {
	SealedPackWriter w;
	w.key = kKey;
	w.add("res://a/b.txt", bytes_of("first"));
	// The doubled slash collapses, the dot segment drops out and d/.. cancels, which leaves
	// c/e.txt. The same name with d still in it must not be found.
	w.add("c//./d/../e.txt", bytes_of("second"));
	const std::string path = write_pack(w.build());
	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);

	EXPECT_EQ(read_through_engine("res://a/b.txt"), "first");
	EXPECT_EQ(read_through_engine("a/b.txt"), "first");
	EXPECT_EQ(read_through_engine("res://c/e.txt"), "second");
	EXPECT_FALSE(read_through_engine("res://c/d/e.txt").has_value());
}

// Record offsets already include the 1000 bytes of the host image, so the files read correctly
// although the pack is added with offset 0.
TEST_F(SealedPackTest, PackAppendedToAHostFileServesItsFiles) {
	SealedPackWriter w = sample_writer();
	w.prefix = host_executable_bytes();
	const std::string path = write_pack(w.build(), "game.exe");
	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);
	EXPECT_EQ(read_through_engine("res://project.binary"), "config_version=5");
	EXPECT_EQ(read_through_engine("res://scripts/main.gdc"), "extends Node\nfunc _ready():\n\tpass\n");
}

TEST_F(SealedPackTest, SharedPathFollowsReplaceFiles) {
	SealedPackWriter first;
	first.key = kKey;
	first.add("res://shared.txt", bytes_of("from the first pack"));
	first.add("res://only_first.txt", bytes_of("1"));
	SealedPackWriter second;
	second.key = kKey;
	second.add("shared.txt", bytes_of("from the second pack"), true);
	const std::string first_path = write_pack(first.build(), "first.pck");
	const std::string second_path = write_pack(second.build(), "second.pck");

	struct Case {
		bool replace_files;
		const char *expected;
	};
	for (const Case &c : { Case{ false, "from the first pack" }, Case{ true, "from the second pack" } }) {
		SCOPED_TRACE(c.replace_files ? "replace_files true" : "replace_files false");
		// read_through_engine is given no registry; the expectations hold only if it reads from
		// this one, since the fixture's own registry has no pack loaded.
		PackedData fresh;
		ASSERT_EQ(fresh.add_pack(string_of(first_path), false, 0), OK);
		// The flag of the pack being added decides: false keeps the entry already there, true puts
		// the new one in its place. Files found only in the first pack stay either way.
		ASSERT_EQ(fresh.add_pack(string_of(second_path), c.replace_files, 0), OK);
		EXPECT_EQ(read_through_engine("res://shared.txt"), c.expected);
		EXPECT_EQ(read_through_engine("res://only_first.txt"), "1");
	}
}

// A pack's path is opened as any file is read, the registry first: a path
// the registry serves is read from the pack that holds it, not from a file
// of that name.
struct RegistryFirstCase {
	const char *name;
	// The path offered once the host pack is loaded; dir holds both packs.
	std::function<std::string(const TempDir &dir)> offered;
	// What the host pack holds at that path.
	std::function<Bytes()> served;
	// False stands for ERR_FILE_UNRECOGNIZED, the result for a file that was opened but is no
	// sealed pack.
	bool accepted;
};

// Its paths differ from the host pack's, so the two files add up with the host's in the counts
// below. One is encrypted, so that reading it decrypts an entry of a pack that is itself an entry.
SealedPackWriter inner_writer() {
	SealedPackWriter w;
	w.key = kKey;
	w.add("res://dlc/level.txt", bytes_of("level two"));
	w.add("res://dlc/script.gdc", bytes_of("extends Node2D\n"), true);
	return w;
}

const RegistryFirstCase kRegistryFirst[] = {
	{ "a pack stored in a loaded pack loads from it",
			[](const TempDir &) { return std::string("res://dlc/inner.pck"); },
			[] { return inner_writer().build(); }, true },
	// Beside the host pack a valid pack lies at the offered path; the entry
	// of that path is what counts.
	{ "a path the registry serves with no pack is refused though a pack lies there",
			[](const TempDir &dir) { return dir.path("inner.pck"); },
			[] { return bytes_of("an entry of this name, but no pack"); }, false },
};

TEST_F(SealedPackTest, PackPathIsReadThroughTheRegistryFirst) {
	for (const RegistryFirstCase &c : kRegistryFirst) {
		SCOPED_TRACE(c.name);
		PackedData fresh;
		// The offered path is worked out first because it also becomes the path of an entry in the
		// host pack.
		const std::string offered = c.offered(dir);
		// Written for both rows, so that the refusal in the second cannot come from a missing
		// file.
		write_pack(inner_writer().build(), "inner.pck");
		SealedPackWriter w;
		w.key = kKey;
		w.add("res://project.binary", bytes_of("config_version=5"));
		w.add(offered, c.served());
		const std::string host = write_pack(w.build(), "host.pck");
		ASSERT_EQ(fresh.add_pack(string_of(host), false, 0), OK);

		EXPECT_EQ(fresh.add_pack(string_of(offered), false, 0), c.accepted ? OK : ERR_FILE_UNRECOGNIZED);
		if (c.accepted) {
			// The host's project file and the stored pack make two, the stored pack's own files
			// two more.
			EXPECT_EQ(fresh.get_file_count(), 4);
			EXPECT_EQ(read_through_engine("res://dlc/level.txt"), "level two");
			EXPECT_EQ(read_through_engine("res://dlc/script.gdc"), "extends Node2D\n");
		} else {
			// Only the host's two entries remain: had the pack on disk been read instead, its
			// files would be here as well.
			EXPECT_EQ(fresh.get_file_count(), 2);
			EXPECT_FALSE(fresh.has_path("res://dlc/level.txt"));
		}
		EXPECT_EQ(read_through_engine("res://project.binary"), "config_version=5");
		EXPECT_TRUE(output.errors.empty());
	}
}

// The sizes lie around the 16-byte AES block: nothing, one full block, one byte more than a block,
// and many blocks. Any padding must stay hidden, so length and contents have to match the
// plaintext exactly.
TEST_F(SealedPackTest, EncryptedEntriesReadBackEndToEnd) {
	SealedPackWriter w;
	w.key = kKey;
	Bytes large(5000);
	for (size_t i = 0; i < large.size(); i++) {
		// Multiples of 7 alone would repeat every 256 bytes. The added high part shifts each
		// stretch, so index 0 gives 0 and index 256 gives 1, and data from the wrong stretch is
		// noticed.
		large[i] = uint8_t(i * 7 + (i >> 8));
	}
	const std::vector<std::pair<std::string, Bytes>> contents = {
		{ "empty.bin", {} },
		{ "one_block.bin", Bytes(16, 0x5A) },
		{ "odd.bin", bytes_of("seventeen bytes!!") },
		{ "large.bin", large },
	};
	for (const auto &[name, data] : contents) {
		w.add("res://" + name, data, true);
	}
	const std::string path = write_pack(w.build());
	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);

	for (const auto &[name, data] : contents) {
		SCOPED_TRACE(name);
		Ref<FileAccess> f = FileAccess::open(string_of("res://" + name), FileAccess::READ);
		ASSERT_TRUE(f.is_valid());
		ASSERT_EQ(f->get_length(), data.size());
		// Eight bytes more than the entry holds are asked for, so the read must come back short
		// and set the end flag, even for the empty entry.
		Bytes got(data.size() + 8, 0);
		EXPECT_EQ(f->get_buffer(got.data(), got.size()), data.size());
		got.resize(data.size());
		EXPECT_EQ(got, data);
		EXPECT_TRUE(f->eof_reached());
	}

	// Seeking inside an encrypted entry reads from the plaintext position.
	Ref<FileAccess> f = FileAccess::open("res://large.bin", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	// Position 4090 is byte 10 of its 16-byte block (255 * 16 = 4080), so the seek has to land
	// inside a block and not only at its start.
	f->seek(4090);
	EXPECT_EQ(f->get_8(), large[4090]);
	// The single byte read moved the position to 4091; the four bytes from there are put together
	// with the lowest first.
	EXPECT_EQ(f->get_32(), uint32_t(large[4091]) | uint32_t(large[4092]) << 8 | uint32_t(large[4093]) << 16 | uint32_t(large[4094]) << 24);
	EXPECT_TRUE(output.errors.empty());
}

TEST_F(SealedPackTest, DamagedEncryptedEntryLoadsButFailsWhenOpened) {
	SealedPackWriter w;
	w.key = kKey;
	w.add("res://secret.txt", bytes_of("attack at dawn, bring snacks"), true);
	w.add("res://plain.txt", bytes_of("fine"));
	Bytes pack = w.build();
	pack[40 + 3] ^= 0x10; // inside the entry's ciphertext, which starts the file
	const std::string path = write_pack(pack);

	// Loading checks the directory and not the data of the entries, so the damage stays unnoticed
	// until the file is opened.
	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);
	EXPECT_TRUE(output.errors.empty());
	EXPECT_TRUE(registry.has_path("res://secret.txt"));

	Error err = OK;
	Ref<FileAccess> f = FileAccess::open("res://secret.txt", FileAccess::READ, &err);
	EXPECT_TRUE(f.is_null());
	EXPECT_NE(err, OK);
	// The encrypted stream complains first, then the pack layer names the file and the pack,
	// spelled as the path was given to add_pack.
	const std::vector<std::string> expected = {
		kMd5Message,
		"Can't open encrypted pack-referenced file \"res://secret.txt\" from pack \"" + path + "\" due to error \"File corrupt\".",
	};
	EXPECT_EQ(output.errors, expected);

	// The damage is confined to one entry; its neighbour in the same pack still reads.
	EXPECT_EQ(read_through_engine("res://plain.txt"), "fine");
}

TEST_F(SealedPackTest, FilesOfAPackThatWasRemovedCannotBeOpened) {
	const std::string path = write_pack(sample_writer().build());
	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);
	// The registry keeps the pack's path and the entries but not the data, so opening a file needs
	// the pack on disk again.
	std::remove(path.c_str());

	EXPECT_FALSE(read_through_engine("res://project.binary").has_value());
	const std::vector<std::string> expected = {
		"Can't open pack-referenced file \"res://project.binary\" from pack \"" + path + "\" due to error \"File not found\".",
	};
	EXPECT_EQ(output.errors, expected);
}

// The second entry puts more bytes into the pack than the first one owns, so reads of a.txt have
// to stop at the entry's size and cannot rely on the end of the pack file.
TEST_F(SealedPackTest, PlainEntryReadsStopAtItsSize) {
	SealedPackWriter w;
	w.key = kKey;
	w.add("res://a.txt", bytes_of("abc"));
	w.add("res://b.txt", bytes_of("defgh"));
	const std::string path = write_pack(w.build());
	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);

	Ref<FileAccess> f = FileAccess::open("res://a.txt", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	uint8_t buf[8] = {};
	// Reading up to the size, or seeking to it, does not reach the end; only
	// asking for more does.
	EXPECT_EQ(f->get_buffer(buf, 3), 3u);
	EXPECT_FALSE(f->eof_reached());
	f->seek(3);
	EXPECT_FALSE(f->eof_reached());
	f->seek(0);
	// Eight bytes are asked for and three exist; this short read is what sets the end flag.
	EXPECT_EQ(f->get_buffer(buf, sizeof(buf)), 3u);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 3), "abc");
	EXPECT_TRUE(f->eof_reached());
	// At the end a further read gives nothing and does not run on into the bytes of the pack.
	EXPECT_EQ(f->get_buffer(buf, 1), 0u);

	// Seeking back inside the entry clears the end flag.
	f->seek(1);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 'b');
	// A seek beyond the size sets the flag at once, unlike the seek to exactly 3 above.
	f->seek(UINT64_MAX);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_buffer(buf, 1), 0u);
}

// End-relative seeks are worked out without a signed sum, which an entry
// size above INT64_MAX would overflow; before the start clamps to it.
TEST_F(SealedPackTest, EndRelativeSeekOfAnySize) {
	// Ten raw bytes and no pack: the entries below are made by hand and claim sizes far beyond the
	// file, which opening them does not check.
	const std::string path = write_pack(bytes_of("0123456789"), "data.bin");
	struct Case {
		uint64_t size;
		int64_t from_end;
		uint64_t position;
		bool eof;
	};
	// Distances before the start clamp, so 10 with -11 gives 0, while 10 with 5 gives 15 and the
	// end flag. INT64_MIN cannot be negated as a signed number, so its distance of 2^63 must be
	// formed unsigned: UINT64_MAX less 2^63 leaves 2^63 - 1, the position in the last row.
	const Case cases[] = {
		{ 10, -3, 7, false },
		{ 10, -10, 0, false },
		{ 10, -11, 0, false },
		{ 10, INT64_MIN, 0, false },
		{ 10, 5, 15, true },
		{ uint64_t(INT64_MAX), 1, uint64_t(INT64_MAX) + 1, true },
		{ uint64_t(INT64_MAX) + 10, -1, uint64_t(INT64_MAX) + 9, false },
		{ UINT64_MAX, -1, UINT64_MAX - 1, false },
		{ UINT64_MAX, INT64_MIN, UINT64_MAX - uint64_t(INT64_MAX) - 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.size) + " from end " + std::to_string(c.from_end));
		// Only the pack path and the size are set; the other fields keep their defaults, under
		// which the entry starts at the file's first byte.
		PackedData::PackedFile pf;
		pf.pack = string_of(path);
		pf.size = c.size;
		Ref<FileAccess> f = memnew(FileAccessPack("res://data.bin", pf));
		ASSERT_TRUE(f->is_open());
		f->seek_end(c.from_end);
		EXPECT_EQ(f->get_position(), c.position);
		EXPECT_EQ(f->eof_reached(), c.eof);
	}
	// A seek inside the bytes that are there reads them.
	PackedData::PackedFile pf;
	pf.pack = string_of(path);
	// The size is 2^63 + 2, so going back 2^63 from the end lands on position 2, where the file
	// holds the character 2.
	pf.size = uint64_t(INT64_MAX) + 3;
	Ref<FileAccess> f = memnew(FileAccessPack("res://data.bin", pf));
	f->seek_end(INT64_MIN);
	EXPECT_EQ(f->get_position(), 2u);
	EXPECT_EQ(f->get_8(), '2');
}

// The fuzz target's seeds must stay valid packs for the test key, or the
// fuzzer never gets past the trailer check.
TEST_F(SealedPackTest, SeedCorpusPacksAreValid) {
	int packs = 0;
	// Made whole first: on Windows a path from the root without a drive
	// letter (the build machine's, under Wine) does not open.
	for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::absolute(QM_FUZZ_CORPUS_DIR))) {
		const std::string name = entry.path().filename().string();
		// Corpus files whose names lack "pack" are passed over and need not be valid.
		if (name.find("pack") == std::string::npos) {
			continue;
		}
		SCOPED_TRACE(name);
		Vector<SealedPackEntry> entries;
		EXPECT_TRUE(read_directory(entry.path().string(), entries));
		packs++;
	}
	// Without this, an empty or wrongly configured corpus directory would pass with nothing
	// checked.
	EXPECT_GT(packs, 0);
}

} // namespace
