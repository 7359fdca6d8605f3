// qm-pack-check's work: lists a sealed pack's directory or writes one entry
// through the pack registry, as the tool's header comment describes.

#include "pack_check.h"

#include "core/io/file_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/sealed_pack.h"

#include <cstring>
#include <vector>

static int usage(const char *p_argv0, FILE *p_err) {
	fprintf(p_err, "usage: %s PACK [--cat PATH]\n", p_argv0);
	return 2;
}

static int list_entries(const String &p_pack, FILE *p_out) {
	Ref<FileAccess> f = FileAccess::open(p_pack, FileAccess::READ | FileAccess::SKIP_PACK);
	Vector<SealedPackEntry> entries;
	if (f.is_null() || !read_sealed_directory(f, entries)) {
		return 1;
	}
	for (const SealedPackEntry &entry : entries) {
		const String path = "res://" + PackedData::get_simplified_path(entry.path);
		fprintf(p_out, "%s\t%llu\t%llu\t%d\n", path.utf8().get_data(), (unsigned long long)entry.offset, (unsigned long long)entry.size, entry.encrypted ? 1 : 0);
	}
	return 0;
}

static int cat_entry(const String &p_path, FILE *p_out, FILE *p_err) {
	String path = p_path;
	if (!path.begins_with("res://")) {
		path = "res://" + path;
	}
	if (!PackedData::get_singleton()->has_path(path)) {
		fprintf(p_err, "qm-pack-check: no entry %s in the pack\n", path.utf8().get_data());
		return 3;
	}
	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
	if (f.is_null()) {
		fprintf(p_err, "qm-pack-check: cannot open %s\n", path.utf8().get_data());
		return 3;
	}

	const uint64_t length = f->get_length();
	uint64_t total = 0;
	std::vector<uint8_t> buffer(64 * 1024);
	while (total < length) {
		const uint64_t want = MIN<uint64_t>(buffer.size(), length - total);
		const uint64_t got = f->get_buffer(buffer.data(), want);
		if (got > 0 && fwrite(buffer.data(), 1, size_t(got), p_out) != got) {
			return 3;
		}
		total += got;
		if (got < want) {
			break;
		}
	}
	fflush(p_out);
	if (total != length) {
		fprintf(p_err, "qm-pack-check: %s ends after %llu of %llu bytes\n", path.utf8().get_data(), (unsigned long long)total, (unsigned long long)length);
		return 3;
	}
	return 0;
}

int run_pack_check(int p_argc, const char *const *p_argv, FILE *p_out, FILE *p_err) {
	if (p_argc != 2 && !(p_argc == 4 && strcmp(p_argv[2], "--cat") == 0)) {
		return usage(p_argv[0], p_err);
	}
	const String pack = String::utf8(p_argv[1]);

	PackedData packed_data;
	if (packed_data.add_pack(pack, false, 0) != OK) {
		fprintf(p_err, "qm-pack-check: %s is not a sealed pack for this build's key\n", p_argv[1]);
		return 1;
	}

	if (p_argc == 2) {
		return list_entries(pack, p_out);
	}
	return cat_entry(String::utf8(p_argv[3]), p_out, p_err);
}
