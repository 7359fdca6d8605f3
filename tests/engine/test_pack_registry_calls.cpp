// What PackedSourcePCK hands the pack registry for each entry of a sealed
// pack: every argument of the registry's add-file call, as the registry
// receives it.

#include "core/io/file_access_pack.h"
#include "engine_test_support.h"
#include "sealed_pack_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace qmtest;

namespace {

const Key kKey = key_from_hex(QM_TEST_PACK_KEY_HEX);

struct RegistryCallCase {
	const char *name;
	bool replace_files;
	// The pack path handed to try_open_pack, for a pack written into dir,
	// which is the working directory while the case runs.
	std::function<std::string(const TempDir &dir, const std::string &written)> pack_path;
};

// Start-up makes the executable's directory the working directory and offers
// its last candidates as names relative to it; the registry must keep them
// relative.
class WorkingDirectory {
	std::filesystem::path previous = std::filesystem::current_path();

public:
	explicit WorkingDirectory(const std::string &p_utf8) { std::filesystem::current_path(path_from_utf8(p_utf8)); }
	~WorkingDirectory() { std::filesystem::current_path(previous); }
};

const RegistryCallCase kCases[] = {
	{ "replace_files false, relative pack path", false,
			[](const TempDir &, const std::string &) { return std::string("game.pck"); } },
	{ "replace_files true, relative pack path with dot segments", true,
			[](const TempDir &dir, const std::string &) {
				std::filesystem::create_directory(path_from_utf8(dir.path("sub")));
				return std::string("./sub/../game.pck");
			} },
	{ "replace_files true, absolute pack path", true,
			[](const TempDir &, const std::string &written) { return written; } },
};

TEST(PackRegistryCalls, EveryEntryReachesTheRegistryWithAllItsArguments) {
	TempDir dir;
	SealedPackWriter w;
	w.key = kKey;
	w.prefix = Bytes(100, 0x5A); // no entry starts at 0
	w.add("res://project.binary", bytes_of("config_version=5"));
	w.add("scripts/./main.gdc", bytes_of("extends Node\nfunc _ready():\n\tpass\n"), true);
	std::vector<DirectoryRecord> written;
	w.edit_records = [&](std::vector<DirectoryRecord> &records, uint64_t) { written = records; };
	const std::string pack = dir.write("game.pck", w.build());
	ASSERT_EQ(written.size(), 2u);
	ASSERT_EQ(written[0].flags, 0u);
	ASSERT_EQ(written[1].flags, 1u);

	const WorkingDirectory in_pack_directory(dir.path(""));
	for (const RegistryCallCase &c : kCases) {
		SCOPED_TRACE(c.name);
		const std::string given = c.pack_path(dir, pack);
		ASSERT_TRUE(std::filesystem::exists(path_from_utf8(given))) << given;

		PackedData registry;
		PackedSourcePCK source;
		ASSERT_TRUE(source.try_open_pack(string_of(given), c.replace_files, 0));

		const std::vector<PackedData::AddPathCall> &calls = registry.get_add_path_calls();
		ASSERT_EQ(calls.size(), written.size());
		for (size_t i = 0; i < calls.size(); i++) {
			SCOPED_TRACE(written[i].path);
			const PackedData::AddPathCall &call = calls[i];
			EXPECT_EQ(std_of(call.file.pack), given);
			EXPECT_EQ(std_of(call.path), written[i].path);
			EXPECT_EQ(call.file.offset, written[i].offset);
			EXPECT_EQ(call.file.size, written[i].size);
			EXPECT_EQ(std::to_array(call.file.md5), written[i].md5);
			EXPECT_EQ(call.file.src, &source);
			EXPECT_EQ(call.replace_files, c.replace_files);
			EXPECT_EQ(call.file.encrypted, written[i].flags == 1);
			EXPECT_FALSE(call.file.bundle) << "the file's data lies inside this pack, not beside it";
			EXPECT_FALSE(call.file.delta) << "no entry is a patch";
			EXPECT_TRUE(call.file.salt.is_empty()) << std_of(call.file.salt);
		}
	}
}

} // namespace
