// Pack files as the operating system names and reads them: the path spelled
// the system's ways (on Windows a drive letter and backslashes), names
// outside ASCII, and bytes that a text-mode read would change (0x1A, which
// ends a Windows text file, and CR LF, which it turns into LF). The same
// cases run on every system; the Windows build runs them under Wine.

#include "core/io/file_access_pack.h"
#include "engine_test_support.h"
#include "sealed_pack_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

using namespace qmtest;

namespace {

const Key kKey = key_from_hex(QM_TEST_PACK_KEY_HEX);

// Every byte that text mode would change or stop at, in one entry.
const Bytes kTextModeBytes = { 'a', '\r', '\n', 'b', 0x1A, 'c', '\r', '\r', '\n', '\n', '\r', 0x00, 0x1A, 0xFF, '\r', '\n' };

const std::string kEntryText = "config_version=5\n";

SealedPackWriter one_entry_writer() {
	SealedPackWriter w;
	w.key = kKey;
	w.add("res://project.binary", bytes_of(kEntryText));
	return w;
}

// Restores the working directory when the test leaves it.
class CurrentDirectory {
	std::filesystem::path saved = std::filesystem::current_path();

public:
	explicit CurrentDirectory(const std::filesystem::path &p_dir) { std::filesystem::current_path(p_dir); }
	~CurrentDirectory() { std::filesystem::current_path(saved); }
	CurrentDirectory(const CurrentDirectory &) = delete;
	CurrentDirectory &operator=(const CurrentDirectory &) = delete;
};

bool contains(const Bytes &haystack, const Bytes &needle) {
	return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

struct PathCase {
	const char *name;
	std::string file; // where the pack is written, under the scratch directory
	// The path as the caller spells it, from the pack's full path and its path
	// relative to the scratch directory, which is the current directory.
	std::function<std::string(const std::string &full, const std::string &relative)> spell;
};

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

std::vector<PathCase> path_cases() {
	const auto full_path = [](const std::string &full, const std::string &) { return full; };
	std::vector<PathCase> cases = {
		{ "the system's full path", "packs/game.pck", full_path },
		{ "non-ASCII directory and file names", kNonAsciiPackPath, full_path },
		{ "dot segments", "packs/game.pck",
				[](const std::string &full, const std::string &) {
					const size_t cut = full.rfind(kSeparator);
					return full.substr(0, cut) + kSeparator + "sub" + kSeparator + ".." + kSeparator + "." + full.substr(cut);
				} },
		{ "relative to the current directory", "packs/game.pck", [](const std::string &, const std::string &relative) { return relative; } },
	};
#ifdef _WIN32
	cases.push_back({ "forward slashes after the drive letter", "packs/game.pck",
			[](std::string full, const std::string &) {
				std::replace(full.begin(), full.end(), '\\', '/');
				return full;
			} });
	cases.push_back({ "backslashes and slashes mixed", "packs/game.pck",
			[](const std::string &full, const std::string &) {
				std::string mixed = full;
				mixed[mixed.rfind('\\')] = '/';
				return mixed;
			} });
#else
	cases.push_back({ "doubled separators", "packs/game.pck",
			[](const std::string &full, const std::string &) {
				const size_t cut = full.rfind('/');
				return full.substr(0, cut) + "//" + full.substr(cut + 1);
			} });
#endif
	return cases;
}

TEST(PackPaths, PacksOpenByTheirPathAsTheSystemSpellsIt) {
	TempDir dir;
	std::filesystem::create_directories(path_from_utf8(dir.path("packs/sub")));
	const Bytes pack = one_entry_writer().build();

	for (const PathCase &c : path_cases()) {
		SCOPED_TRACE(c.name);
		const std::string full = dir.write(c.file, pack);
#ifdef _WIN32
		// The scratch directory is on a drive: the path has the drive letter
		// and backslashes, as Windows gives it.
		ASSERT_TRUE(full.size() > 3 && std::isalpha(static_cast<unsigned char>(full[0])) && full[1] == ':' && full[2] == '\\') << full;
#endif
		// The file has exactly the name asked for.
		const std::filesystem::path relative = path_from_utf8(c.file).make_preferred();
		ASSERT_TRUE(std::filesystem::exists(path_from_utf8(full)));
		ASSERT_EQ(utf8_of(path_from_utf8(full).filename()), utf8_of(relative.filename()));

		CurrentDirectory cwd(path_from_utf8(dir.path("")));
		const std::string spelled = c.spell(full, utf8_of(relative));

		EngineOutput output;
		PackedData registry;
		ASSERT_EQ(registry.add_pack(string_of(spelled), false, 0), OK) << spelled;
		EXPECT_EQ(read_through_engine("res://project.binary"), kEntryText) << spelled;
		EXPECT_EQ(output.errors, std::vector<std::string>{});
	}
}

// The directory's extra plaintext after its records, which the reader reads
// and hashes but does not parse, is chosen so that the directory's last
// ciphertext block is exactly `block` (16 bytes): the first build gives that
// block's keystream, and nothing before the block changes in the second.
Bytes build_with_last_directory_block(SealedPackWriter w, const Bytes &block) {
	const auto extend = [](Bytes &plaintext) { plaintext.resize((plaintext.size() + 15) / 16 * 16 + 16, 0); };
	Bytes keystream;
	w.edit_directory = extend;
	w.edit_directory_block = [&](Bytes &b) { keystream.assign(b.end() - 16, b.end()); };
	w.build();

	w.edit_directory = [&](Bytes &plaintext) {
		extend(plaintext);
		for (size_t i = 0; i < 16; i++) {
			plaintext[plaintext.size() - 16 + i] = block[i] ^ keystream[i];
		}
	};
	w.edit_directory_block = nullptr;
	return w.build();
}

TEST(PackPaths, PackFilesReadAsBinary) {
	SealedPackWriter w;
	w.key = kKey;
	w.add("res://plain.bin", kTextModeBytes);
	w.add("res://sealed.bin", kTextModeBytes, true);
	const Bytes directory_tail = { 0x1A, '\r', '\n', 0x1A, '\n', '\r', '\r', '\n', 0x1A, 0x1A, '\r', '\n', '\n', '\n', '\r', 0x1A };
	const Bytes pack = build_with_last_directory_block(w, directory_tail);

	// The directory's ciphertext holds the bytes: they sit just before the trailer.
	ASSERT_TRUE(std::equal(directory_tail.begin(), directory_tail.end(), pack.end() - 32 - 16));
	ASSERT_TRUE(contains(pack, kTextModeBytes));

	TempDir dir;
	const std::string path = dir.write("game.pck", pack);
	EngineOutput output;
	PackedData registry;
	ASSERT_EQ(registry.add_pack(string_of(path), false, 0), OK);

	const std::string text_mode_bytes(kTextModeBytes.begin(), kTextModeBytes.end());
	EXPECT_EQ(read_through_engine("res://plain.bin"), text_mode_bytes);
	EXPECT_EQ(read_through_engine("res://sealed.bin"), text_mode_bytes);

	// Positions count bytes: a seek lands after a CR LF, not a byte early.
	Ref<FileAccess> f = FileAccess::open("res://plain.bin", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	f->seek(3);
	EXPECT_EQ(f->get_8(), 'b');
	EXPECT_EQ(f->get_8(), 0x1A);
	EXPECT_EQ(f->get_8(), 'c');
	EXPECT_EQ(output.errors, std::vector<std::string>{});
}

} // namespace
