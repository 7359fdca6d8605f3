// Writes the seed corpora of the engine's fuzz targets. The directory
// target's: valid packs for the test key, each also meaningful in the
// target's second (structured) reading. The round-trip target's: see
// pack_round_trip_seeds.cpp.
//
//   qm_sealed_pack_seed_corpus DIRECTORY_SEEDS_DIR ROUND_TRIP_SEEDS_DIR

#include "pack_round_trip_input.h"
#include "sealed_pack_writer.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace qmtest;

namespace {

void write(const std::string &dir, const std::string &name, const Bytes &bytes) {
	// Binary mode keeps 0x0A bytes from being translated on Windows, and an existing seed of the
	// same name is replaced.
	std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Emits the low n bytes of v, lowest first, and drops higher bits; n must not exceed 8, since a
// 64-bit shift is undefined.
void put_le(Bytes &out, uint64_t v, int n) {
	for (int i = 0; i < n; i++) {
		out.push_back(uint8_t(v >> (8 * i)));
	}
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 3) {
		fprintf(stderr, "usage: %s DIRECTORY_SEEDS_DIR ROUND_TRIP_SEEDS_DIR\n", argv[0]);
		return 2;
	}
	const std::string dir = argv[1];
	// Both sets contain a file named empty_pack, so the two directories must differ or the later
	// write replaces the earlier one.
	round_trip::write_round_trip_seeds(argv[2]);
	const Key key = key_from_hex(QM_TEST_PACK_KEY_HEX);

	SealedPackWriter empty;
	empty.key = key;
	write(dir, "empty_pack", empty.build());

	SealedPackWriter plain;
	plain.key = key;
	plain.add("res://project.binary", bytes_of("config_version=5"));
	plain.add("res://extension_list.cfg", bytes_of("res://quillmere_native.gdextension\n"));
	write(dir, "plain_pack", plain.build());

	SealedPackWriter mixed = plain;
	mixed.add("scripts/main.gdc", bytes_of("extends Node\nfunc _ready():\n\tpass\n"), true);
	mixed.add("", bytes_of("nameless"));
	mixed.edit_directory = [](Bytes &p) { p.insert(p.end(), 5, 0); };
	write(dir, "mixed_pack", mixed.build());

	SealedPackWriter hosted = plain;
	// The literal is split because E is a hex digit and would otherwise be read as part of the
	// \x7f escape.
	hosted.prefix = bytes_of("\x7f" "ELF host");
	hosted.prefix.resize(256, 0x90);
	write(dir, "pack_on_host_file", hosted.build());

	SealedPackWriter long_path;
	long_path.key = key;
	long_path.add(std::string(4096, 'p'), bytes_of("x"), true);
	write(dir, "long_path_pack", long_path.build());

	// Structured seeds: entry_count, split, entry data, directory records.
	std::vector<DirectoryRecord> records = {
		{ 4, 0, 0, {}, 5, "a.txt" },
		{ 4, 4, 1, {}, 11, "res://b.bin" },
	};
	Bytes structured;
	put_le(structured, records.size(), 4);
	// The target reduces split modulo size - 7. With these 16 leading bytes size is at least 16,
	// so 8 stays 8 and exactly the 0x41 bytes become entry data.
	put_le(structured, 8, 4);
	structured.insert(structured.end(), 8, 0x41);
	// The records stay unencrypted here because the target encrypts everything after the split
	// itself.
	const Bytes dir_plain = encode_records(records);
	structured.insert(structured.end(), dir_plain.begin(), dir_plain.end());
	write(dir, "structured_two_records", structured);
	return 0;
}
