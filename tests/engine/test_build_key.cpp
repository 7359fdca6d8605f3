// Built with the build's own key tables: the key after start-up equals the
// build's key setting, and qm-pack-check reads packs made with it. Nothing
// here prints the key.

#include "core/io/sealed_pack.h"
#include "engine_test_support.h"
#include "program_run.h"
#include "sealed_pack_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace qmtest;

namespace {

std::string read_text(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

std::string build_key_hex() {
	std::string hex = read_text(QM_BUILD_KEY_FILE);
	while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) {
		hex.pop_back();
	}
	return hex;
}

Key build_key() {
	return key_from_hex(build_key_hex());
}

using ToolRun = ProgramRun;

// Standard error is written as text, whose lines end in CR LF on Windows.
std::string without_cr(std::string text) {
	text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
	return text;
}

class PackCheckTool : public ::testing::Test {
protected:
	TempDir dir;

	ToolRun run(const std::vector<std::string> &args, Stdout stdout_to = Stdout::Collected) {
		// The build machine's path; under Wine, made whole with its drive.
		const std::string tool = utf8_of(std::filesystem::absolute(path_from_utf8(QM_PACK_CHECK_PATH)));
		const ToolRun result = run_program(tool, args, dir.path("stderr.txt"), stdout_to);
		if (result.exit_code == -1) {
			ADD_FAILURE() << "cannot run qm-pack-check";
		}

		const std::string hex = build_key_hex();
		EXPECT_EQ(result.out.find(hex), std::string::npos) << "the tool printed the key";
		EXPECT_EQ(result.err.find(hex), std::string::npos) << "the tool printed the key";
		return result;
	}
};

TEST(BuildPackKey, KeyEqualsTheBuildSettingAfterStartUp) {
	const Key key = build_key();
	// Compared without printing either side on failure.
	EXPECT_TRUE(memcmp(pack_encryption_key, key.data(), 32) == 0) << "the assembled key differs from the build's key setting";
}

SealedPackWriter tool_writer(std::vector<DirectoryRecord> &written) {
	SealedPackWriter w;
	w.key = build_key();
	w.add("res://project.binary", bytes_of("config_version=5"));
	w.add("scripts/main.gdc", bytes_of("extends Node\n"), true);
	w.add("a//b/../c.txt", bytes_of("see"));
	w.edit_records = [&written](std::vector<DirectoryRecord> &records, uint64_t) { written = records; };
	return w;
}

TEST_F(PackCheckTool, ListsEntriesInDirectoryOrder) {
	std::vector<DirectoryRecord> written;
	const std::string pack = dir.write("game.pck", tool_writer(written).build());

	const ToolRun r = run({ pack });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	ASSERT_EQ(written.size(), 3u);
	const std::string expected =
			"res://project.binary\t" + std::to_string(written[0].offset) + "\t16\t0\n" +
			"res://scripts/main.gdc\t" + std::to_string(written[1].offset) + "\t13\t1\n" +
			"res://a/c.txt\t" + std::to_string(written[2].offset) + "\t3\t0\n";
	EXPECT_EQ(r.out, expected);
}

TEST_F(PackCheckTool, CatWritesAnEntryAsTheEngineReadsIt) {
	// Entries longer than the tool's buffer, plain and encrypted, whose
	// lengths are not a multiple of it.
	std::string large(200000, '\0');
	for (size_t i = 0; i < large.size(); i++) {
		large[i] = char(i * 31 + i / 251);
	}
	std::vector<DirectoryRecord> written;
	SealedPackWriter w = tool_writer(written);
	w.add("large.bin", bytes_of(large));
	w.add("large_sealed.bin", bytes_of(large.substr(0, 70001)), true);
	// Two records of one path: the runtime's start-up keeps the first.
	w.add("res://a.txt", bytes_of("first"));
	w.add("a.txt", bytes_of("second"));
	const std::string pack = dir.write("game.pck", w.build());

	struct Case {
		const char *path;
		std::string content;
	};
	for (const Case &c : { Case{ "res://project.binary", "config_version=5" }, Case{ "scripts/main.gdc", "extends Node\n" }, Case{ "res://scripts/main.gdc", "extends Node\n" }, Case{ "a/c.txt", "see" },
				 Case{ "large.bin", large }, Case{ "large_sealed.bin", large.substr(0, 70001) }, Case{ "a.txt", "first" } }) {
		SCOPED_TRACE(c.path);
		const ToolRun r = run({ pack, "--cat", c.path });
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_EQ(r.out, c.content);
	}
}

// The pack file itself is read, not the registry's entry of the same path.
TEST_F(PackCheckTool, ListsAPackThatHoldsAnEntryAtItsOwnPath) {
	const std::string path = dir.path("self.pck");
	SealedPackWriter w;
	w.key = build_key();
	w.add(path, bytes_of("not a pack"));
	dir.write("self.pck", w.build());

	const ToolRun r = run({ path });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	// One line: the entry's path, its offset, 10 bytes, plain.
	EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
	EXPECT_EQ(r.out.substr(r.out.size() - 6), "\t10\t0\n");
}

// The pack's path reaches the tool whole, whatever its characters (on
// Windows through the wide command line), and an entry leaves it byte for
// byte (Windows' standard output would otherwise turn LF into CR LF).
TEST_F(PackCheckTool, ReadsAPackAtANonAsciiPathByteForByte) {
	const std::string content("a\r\nb\x1A\nc\r", 8);
	SealedPackWriter w;
	w.key = build_key();
	w.add("res://data.bin", bytes_of(content));
	const std::string pack = dir.write(kNonAsciiPackPath, w.build());

	const ToolRun list = run({ pack });
	EXPECT_EQ(list.exit_code, 0) << list.err;
	EXPECT_EQ(list.out.substr(0, list.out.find('\t')), "res://data.bin");

	const ToolRun cat = run({ pack, "--cat", "data.bin" });
	EXPECT_EQ(cat.exit_code, 0) << cat.err;
	EXPECT_EQ(cat.out, content);
}

// An entry whose recorded size runs past what there is to read (the pack
// file's end for a plain entry, the plaintext's end for an encrypted one) is
// written as far as it goes, and the tool says where it ended and fails.
TEST_F(PackCheckTool, CatOfAnEntryCutShortFails) {
	std::vector<DirectoryRecord> written;
	const Bytes intact = tool_writer(written).build();
	const uint64_t plain_offset = written[2].offset;
	const uint64_t past_the_pack = intact.size() - plain_offset + 1000;

	struct Case {
		const char *path;
		size_t record;
		uint64_t recorded_size;
		std::function<std::string(const Bytes &)> readable; // the bytes there are, from the pack
	};
	const auto rest_of_the_pack = [plain_offset](const Bytes &pack) { return std::string(pack.begin() + int64_t(plain_offset), pack.end()); };
	const Case cases[] = {
		{ "res://a/c.txt", 2, past_the_pack, rest_of_the_pack },
		// A size that does not fit 32 bits is read, registered and told whole.
		{ "res://a/c.txt", 2, (uint64_t(1) << 32) + 5, rest_of_the_pack },
		{ "res://scripts/main.gdc", 1, 14, [](const Bytes &) { return std::string("extends Node\n"); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		SealedPackWriter w = tool_writer(written);
		w.edit_records = [&c](std::vector<DirectoryRecord> &records, uint64_t) { records[c.record].size = c.recorded_size; };
		const Bytes pack = w.build();
		const std::string path = dir.write("short.pck", pack);

		const ToolRun r = run({ path, "--cat", c.path });
		const std::string readable = c.readable(pack);
		EXPECT_EQ(r.exit_code, 3);
		EXPECT_EQ(r.out, readable);
		EXPECT_EQ(without_cr(r.err), "qm-pack-check: " + std::string(c.path) + " ends after " + std::to_string(readable.size()) + " of " + std::to_string(c.recorded_size) + " bytes\n");
	}
}

// Offsets and sizes are 64-bit from the record to the reads: entries that lie
// past 4 GiB of the pack file (a hole, on disk) list with their offsets and
// read back whole, and a size past 32 bits lists whole.
TEST_F(PackCheckTool, EntriesPast4GiBListAndReadWhole) {
	const uint64_t huge_size = (uint64_t(1) << 32) + 5;
	SealedPackWriter w;
	w.key = build_key();
	w.gap = (uint64_t(1) << 32) + 3;
	w.add("far.txt", bytes_of("past four gibibytes"));
	w.add("far_sealed.gdc", bytes_of("extends Node2D\n"), true);
	w.add("huge.bin", bytes_of("short"));
	std::vector<DirectoryRecord> written;
	w.edit_records = [&](std::vector<DirectoryRecord> &records, uint64_t) {
		records[2].size = huge_size;
		written = records;
	};
	const std::string pack = dir.write_after_gap("far.pck", w.gap, w.build());
	ASSERT_EQ(written.size(), 3u);
	ASSERT_GT(written[0].offset, uint64_t(1) << 32);

	const ToolRun list = run({ pack });
	EXPECT_EQ(list.exit_code, 0) << list.err;
	EXPECT_EQ(list.out, "res://far.txt\t" + std::to_string(written[0].offset) + "\t19\t0\n" +
					"res://far_sealed.gdc\t" + std::to_string(written[1].offset) + "\t15\t1\n" +
					"res://huge.bin\t" + std::to_string(written[2].offset) + "\t4294967301\t0\n");

	for (const auto &[path, content] : { std::pair{ "far.txt", "past four gibibytes" }, std::pair{ "far_sealed.gdc", "extends Node2D\n" } }) {
		SCOPED_TRACE(path);
		const ToolRun cat = run({ pack, "--cat", path });
		EXPECT_EQ(cat.exit_code, 0) << cat.err;
		EXPECT_EQ(cat.out, content);
	}
}

// An entry that cannot be written out (a full disk; on Windows a standard
// output that takes no writes) fails the cat with a message naming it: a
// small entry fails at the final flush, a large one while it is written.
// A listing that cannot be written fails the same way.
TEST_F(PackCheckTool, OutputThatCannotBeWrittenFails) {
	std::vector<DirectoryRecord> written;
	SealedPackWriter w = tool_writer(written);
	w.add("large.bin", Bytes(300000, 0x42));
	const std::string pack = dir.write("game.pck", w.build());

	struct Case {
		std::vector<std::string> args;
		const char *what; // named by the message
	};
	const Case cases[] = {
		{ { pack, "--cat", "project.binary" }, "res://project.binary" },
		{ { pack, "--cat", "scripts/main.gdc" }, "res://scripts/main.gdc" },
		{ { pack, "--cat", "large.bin" }, "res://large.bin" },
		{ { pack }, "the entry list" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const ToolRun r = run(c.args, Stdout::Unwritable);
		EXPECT_EQ(r.exit_code, 3) << r.err;
		const std::string err = without_cr(r.err);
		const std::string expected = "qm-pack-check: cannot write " + std::string(c.what) + ": ";
		EXPECT_EQ(err.substr(0, expected.size()), expected) << err;
		EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
		EXPECT_EQ(err.back(), '\n') << err;
	}
}

TEST_F(PackCheckTool, FailuresExitNonZero) {
	std::vector<DirectoryRecord> written;
	SealedPackWriter w = tool_writer(written);
	const std::string pack = dir.write("game.pck", w.build());

	Bytes damaged = w.build();
	damaged[size_t(written[1].offset) + 40] ^= 0x01; // first ciphertext byte of the encrypted entry
	const std::string damaged_pack = dir.write("damaged.pck", damaged);

	SealedPackWriter foreign = w;
	foreign.key[0] ^= 0x01;
	const std::string foreign_pack = dir.write("foreign.pck", foreign.build());

	struct Case {
		const char *name;
		std::vector<std::string> args;
		int exit_code;
		const char *message; // what standard error says
	};
	const Case cases[] = {
		{ "pack for another key", { foreign_pack }, 1, "foreign.pck is not a sealed pack for this build's key" },
		{ "cat from a pack for another key", { foreign_pack, "--cat", "project.binary" }, 1, "foreign.pck is not a sealed pack for this build's key" },
		{ "missing pack", { dir.path("absent.pck") }, 1, "absent.pck is not a sealed pack for this build's key" },
		{ "entry not in the pack", { pack, "--cat", "nothing.txt" }, 3, "qm-pack-check: no entry res://nothing.txt in the pack" },
		{ "damaged encrypted entry", { damaged_pack, "--cat", "scripts/main.gdc" }, 3, "qm-pack-check: cannot open res://scripts/main.gdc" },
		{ "no arguments", {}, 2, "usage: " },
		{ "unknown option", { pack, "--list", "x" }, 2, "usage: " },
		{ "an argument after --cat PATH", { pack, "--cat", "project.binary", "extra" }, 2, "usage: " },
		{ "--cat without a path", { pack, "--cat" }, 2, "usage: " },
		{ "an option that only begins with --cat", { pack, "--catalog", "project.binary" }, 2, "usage: " },
		{ "--cat joined to a value", { pack, "--cat=project.binary", "project.binary" }, 2, "usage: " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const ToolRun r = run(c.args);
		EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
		EXPECT_EQ(r.out, "");
		EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
	}
}

} // namespace
