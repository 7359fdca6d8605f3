// qm-pack-check: checks a sealed pack with this build's key.
//
//   qm-pack-check PACK              list the entries, one line each:
//                                   res://PATH <TAB> offset <TAB> size <TAB> 1|0 (encrypted)
//   qm-pack-check PACK --cat PATH   write one entry's content to standard output,
//                                   read through the pack registry as the runtime reads it
//
// Exit status: 0 success, 1 pack refused, 2 usage, 3 entry cannot be opened or read.

#include "core/io/file_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/sealed_pack.h"

#include <cstdio>
#include <cstring>
#include <vector>

static int usage(const char *p_argv0) {
	fprintf(stderr, "usage: %s PACK [--cat PATH]\n", p_argv0);
	return 2;
}

static int list_entries(const String &p_pack) {
	Ref<FileAccess> f = FileAccess::open(p_pack, FileAccess::READ | FileAccess::SKIP_PACK);
	Vector<SealedPackEntry> entries;
	if (f.is_null() || !read_sealed_directory(f, entries)) {
		return 1;
	}
	for (const SealedPackEntry &entry : entries) {
		const String path = "res://" + PackedData::get_simplified_path(entry.path);
		printf("%s\t%llu\t%llu\t%d\n", path.utf8().get_data(), (unsigned long long)entry.offset, (unsigned long long)entry.size, entry.encrypted ? 1 : 0);
	}
	return 0;
}

static int cat_entry(const String &p_path) {
	String path = p_path;
	if (!path.begins_with("res://")) {
		path = "res://" + path;
	}
	if (!PackedData::get_singleton()->has_path(path)) {
		fprintf(stderr, "qm-pack-check: no entry %s in the pack\n", path.utf8().get_data());
		return 3;
	}
	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
	if (f.is_null()) {
		fprintf(stderr, "qm-pack-check: cannot open %s\n", path.utf8().get_data());
		return 3;
	}

	const uint64_t length = f->get_length();
	uint64_t total = 0;
	std::vector<uint8_t> buffer(64 * 1024);
	while (total < length) {
		const uint64_t want = MIN<uint64_t>(buffer.size(), length - total);
		const uint64_t got = f->get_buffer(buffer.data(), want);
		if (got > 0 && fwrite(buffer.data(), 1, size_t(got), stdout) != got) {
			return 3;
		}
		total += got;
		if (got < want) {
			break;
		}
	}
	fflush(stdout);
	if (total != length) {
		fprintf(stderr, "qm-pack-check: %s ends after %llu of %llu bytes\n", path.utf8().get_data(), (unsigned long long)total, (unsigned long long)length);
		return 3;
	}
	return 0;
}

int main(int argc, char **argv) {
	if (argc != 2 && !(argc == 4 && strcmp(argv[2], "--cat") == 0)) {
		return usage(argv[0]);
	}
	const String pack = String::utf8(argv[1]);

	PackedData packed_data;
	if (packed_data.add_pack(pack, false, 0) != OK) {
		fprintf(stderr, "qm-pack-check: %s is not a sealed pack for this build's key\n", argv[1]);
		return 1;
	}

	if (argc == 2) {
		return list_entries(pack);
	}
	return cat_entry(String::utf8(argv[3]));
}
