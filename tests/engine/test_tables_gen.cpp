// The key tables' generator as the builds run it: the key files it takes and
// the tables it writes for them, its refusals and messages; and that none of
// the memory it frees holds the key: its release builds run under the free
// inspector (tests/engine/freed_key), which is shown to find a key left there.

#include "engine_test_support.h"
#include "program_run.h"
#include "sealed_pack_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace qmtest;

namespace {

const std::string kKeyHex = QM_TEST_PACK_KEY_HEX;
const std::string kRefusal = ": the key file must hold exactly 64 hex digits\n";

std::string read_text(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

std::string upper(std::string text) {
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(toupper(c)); });
	return text;
}

// The numbers of the definition of `name` in a generated unit: what stands
// between its "=" and the ";" that ends it.
std::vector<unsigned> numbers_of(const std::string &unit, const std::string &name) {
	std::vector<unsigned> numbers;
	size_t at = unit.find(" " + name + "[");
	if (at == std::string::npos) {
		at = unit.find(" " + name + " =");
	}
	const size_t start = at == std::string::npos ? at : unit.find('=', at);
	if (start == std::string::npos) {
		return numbers;
	}
	const std::string body = unit.substr(start + 1, unit.find(';', start) - start - 1);
	for (size_t i = 0; i < body.size();) {
		if (!isdigit(static_cast<unsigned char>(body[i]))) {
			i++;
			continue;
		}
		char *end = nullptr;
		numbers.push_back(unsigned(strtoul(body.c_str() + i, &end, 0)));
		i = size_t(end - body.c_str());
	}
	return numbers;
}

// Checks the generated unit at `path`: its tables assemble the key of `hex`
// (the initialiser's steps, written out again), each index map visits every
// table slot once with a coefficient other than 1 and an addend other than 0,
// and the multiplier is above 1.
void expect_tables_of_key(const std::string &path, const std::string &hex) {
	const std::string unit = read_text(path);
	const std::vector<unsigned> a = numbers_of(unit, "sealed_pack_table_a");
	const std::vector<unsigned> b = numbers_of(unit, "sealed_pack_table_b");
	const std::vector<unsigned> c = numbers_of(unit, "sealed_pack_table_c");
	const std::vector<unsigned> m = numbers_of(unit, "sealed_pack_multiplier");
	const std::vector<unsigned> map_b = numbers_of(unit, "sealed_pack_map_b");
	const std::vector<unsigned> map_c = numbers_of(unit, "sealed_pack_map_c");
	ASSERT_TRUE(a.size() == 32 && b.size() == 32 && c.size() == 32 && m.size() == 1 && map_b.size() == 2 && map_c.size() == 2)
			<< "the generated unit lacks a table";

	Key key{};
	for (unsigned i = 0; i < 32; i++) {
		const unsigned s = (a[i] * m[0] + b[(map_b[0] * i + map_b[1]) % 32]) % 256;
		const unsigned t = c[(map_c[0] * i + map_c[1]) % 32];
		const unsigned n = i % 8;
		key[i] = uint8_t(s ^ (((t << n) | (t >> ((8 - n) % 8))) & 0xFF));
	}
	EXPECT_TRUE(key == key_from_hex(hex)) << "the tables assemble another key";

	for (const std::vector<unsigned> *map : { &map_b, &map_c }) {
		std::set<unsigned> slots;
		for (unsigned i = 0; i < 32; i++) {
			slots.insert(((*map)[0] * i + (*map)[1]) % 32);
		}
		EXPECT_EQ(slots.size(), 32u) << "an index map with coefficient " << (*map)[0] << " leaves table slots out";
		EXPECT_NE((*map)[0], 1u);
		EXPECT_NE((*map)[1], 0u);
	}
	EXPECT_GT(m[0], 1u);
}

// A program run with the free inspector loaded, and its report.
struct InspectedRun {
	ProgramRun run;
	std::vector<std::string> found; // the report's "found ..." lines
	long inspected = -1; // blocks looked into; -1 without the closing count
};

InspectedRun run_inspected(const TempDir &dir, const std::string &program, const std::string &key_file, const std::vector<std::string> &args) {
	const std::string report = dir.path("report.txt");
	std::filesystem::remove(report);
	std::vector<std::string> env_args = {
		"LD_PRELOAD=" QM_FREED_KEY_TOOLS_DIR "/libqm_free_inspector.so",
		"QM_FREED_KEY_FILE=" + key_file,
		"QM_FREED_REPORT=" + report,
		program,
	};
	env_args.insert(env_args.end(), args.begin(), args.end());

	InspectedRun result;
	result.run = run_program("/usr/bin/env", env_args, dir.path("stderr.txt"));
	std::istringstream lines(read_text(report));
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind("found ", 0) == 0) {
			result.found.push_back(line);
		} else if (line.rfind("inspected ", 0) == 0) {
			result.inspected = std::stol(line.substr(10));
		}
	}
	return result;
}

class TablesGenerator : public ::testing::Test {
protected:
	TempDir dir;
	const std::string generator = QM_TABLES_GEN_PATH;
};

TEST_F(TablesGenerator, TakesExactly64HexDigitsFollowedByLineEndsAndSpaces) {
	struct Case {
		std::string name;
		std::optional<std::string> content; // nothing: no key file
		bool taken;
	};
	std::vector<Case> cases = {
		{ "lower case and a line end, as the builds write it", kKeyHex + "\n", true },
		{ "upper case and CR LF", upper(kKeyHex) + "\r\n", true },
		{ "no line end", kKeyHex, true },
		{ "spaces and line ends after", kKeyHex + " \r\n \n  ", true },
		{ "a tail of spaces longer than a piece read", kKeyHex + std::string(1000, ' ') + "\n", true },
		{ "a tail of spaces of two pieces exactly", kKeyHex + std::string(512, ' '), true },
		{ "every hex digit", "0123456789abcdef0123456789ABCDEFfedcba9876543210FEDCBA9876543210", true },
		{ "no key file", std::nullopt, false },
		{ "empty", "", false },
		{ "63 digits", kKeyHex.substr(0, 63) + "\n", false },
		{ "65 digits", kKeyHex + "0\n", false },
		{ "a space before", " " + kKeyHex, false },
		{ "a line end before", "\n" + kKeyHex, false },
		{ "a tab after", kKeyHex + "\t", false },
		{ "a NUL after", kKeyHex + std::string(1, '\0'), false },
		{ "a second line", kKeyHex + "\n" + kKeyHex + "\n", false },
		{ "a letter after a tail of spaces longer than a piece read", kKeyHex + std::string(600, ' ') + "x", false },
	};
	// The characters on either side of each range of hex digits, as the
	// second digit of a byte; and a sign or a prefix as its first.
	for (const char c : std::string("/:@G`g")) {
		std::string key = kKeyHex;
		key[33] = c;
		cases.push_back({ std::string("a '") + c + "' among the digits", key + "\n", false });
	}
	for (const std::string sign : { "+", "-", "0x" }) {
		std::string key = kKeyHex;
		key.replace(32, sign.size(), sign);
		cases.push_back({ "'" + sign + "' opening a byte", key + "\n", false });
	}

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string key_file = dir.path("pack.key");
		const std::string out = dir.path("tables.gen.cpp");
		std::filesystem::remove(key_file);
		std::filesystem::remove(out);
		if (c.content) {
			std::ofstream(key_file, std::ios::binary) << *c.content;
		}

		const ProgramRun r = run_program(generator, { key_file, out }, dir.path("stderr.txt"));
		EXPECT_EQ(r.out, "");
		EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
		if (c.taken) {
			EXPECT_EQ(r.exit_code, 0) << r.err;
			EXPECT_EQ(r.err, "");
			expect_tables_of_key(out, c.content->substr(0, 64));
		} else {
			EXPECT_EQ(r.exit_code, 1);
			EXPECT_EQ(r.err, generator + kRefusal);
			EXPECT_FALSE(std::filesystem::exists(out));
		}
	}
}

TEST_F(TablesGenerator, RefusesOtherArgumentsAndAnOutputItCannotWrite) {
	const std::string key_file = dir.path("pack.key");
	std::ofstream(key_file, std::ios::binary) << kKeyHex << "\n";
	const std::string unwritable = dir.path("absent/tables.gen.cpp");

	struct Case {
		const char *name;
		std::vector<std::string> args;
		int exit_code;
		std::string err;
	};
	const Case cases[] = {
		{ "no arguments", {}, 2, "usage: " + generator + " KEY_FILE OUTPUT_CPP\n" },
		{ "an argument too many", { key_file, dir.path("tables.gen.cpp"), "x" }, 2, "usage: " + generator + " KEY_FILE OUTPUT_CPP\n" },
		{ "an output in a missing directory", { key_file, unwritable }, 1, generator + ": cannot write " + unwritable + ".tmp\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const ProgramRun r = run_program(generator, c.args, dir.path("stderr.txt"));
		EXPECT_EQ(r.exit_code, c.exit_code);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, c.err);
	}
}

// The generator's release builds (-O2, -O3) read the key file, derive the
// tables and wipe every copy of the key before freeing it: the inspector
// finds it in no freed block, whether the key is taken or refused.
TEST(FreedKey, GeneratorFreesNoBlockHoldingTheKey) {
	struct Case {
		const char *name;
		std::string content;
		int exit_code;
	};
	const Case cases[] = {
		{ "as the builds write it", kKeyHex + "\n", 0 },
		{ "mixed case with a long tail", upper(kKeyHex.substr(0, 32)) + kKeyHex.substr(32) + std::string(700, ' ') + "\r\n", 0 },
		{ "refused: a letter after the digits", upper(kKeyHex) + "x\n", 1 },
	};
	TempDir dir;
	for (const char *build : { "qm_tables_gen_O2", "qm_tables_gen_O3" }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(build) + ", " + c.name);
			const std::string key_file = dir.path("pack.key");
			const std::string out = dir.path("tables.gen.cpp");
			std::filesystem::remove(out);
			std::ofstream(key_file, std::ios::binary | std::ios::trunc) << c.content;

			const InspectedRun r = run_inspected(dir, QM_FREED_KEY_TOOLS_DIR "/" + std::string(build), key_file, { key_file, out });
			EXPECT_EQ(r.run.exit_code, c.exit_code) << r.run.err;
			EXPECT_GT(r.inspected, 0) << "the inspector did not run";
			EXPECT_EQ(r.found, std::vector<std::string>{});
			if (c.exit_code == 0) {
				expect_tables_of_key(out, c.content.substr(0, 64));
			}
		}
	}
}

// The inspector finds the key in a freed block however it got there and
// in whichever case, and names the way it was freed.
TEST(FreedKey, InspectorFindsTheKeyLeftInFreedMemory) {
	struct Case {
		const char *way;
		const char *found; // the report's line, up to the block's size
		const char *freed_by;
	};
	const Case cases[] = {
		{ "stream", "found text", "free" },
		{ "stdio", "found text", "free" },
		{ "realloc", "found text", "realloc" },
		{ "lowercase", "found lowercase", "free" },
		{ "uppercase", "found uppercase", "free" },
		{ "bytes", "found bytes", "free" },
	};
	TempDir dir;
	// In mixed case, so that the text as written is neither of the others.
	const std::string key_file = dir.path("pack.key");
	std::ofstream(key_file, std::ios::binary) << upper(kKeyHex.substr(0, 32)) << kKeyHex.substr(32) << "\n";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.way);
		const InspectedRun r = run_inspected(dir, QM_FREED_KEY_TOOLS_DIR "/qm_key_left_in_freed_memory", key_file, { key_file, c.way });
		EXPECT_EQ(r.run.exit_code, 0) << r.run.err;
		EXPECT_GT(r.inspected, 0);
		ASSERT_FALSE(r.found.empty()) << "the key left in freed memory was not found";
		for (const std::string &line : r.found) {
			EXPECT_EQ(line.substr(0, line.find(" in a block")), c.found);
			EXPECT_EQ(line.substr(line.rfind(' ') + 1), c.freed_by);
		}
	}
}

} // namespace
