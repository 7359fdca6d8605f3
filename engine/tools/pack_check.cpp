// qm-pack-check's work: lists a sealed pack's directory or writes one entry
// through the pack registry, as the tool's header comment describes.

#include "pack_check.h"

#include "core/io/file_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/sealed_pack.h"

#include <cerrno>
#include <cstring>
#include <vector>

static int usage(const char *p_argv0, FILE *p_err) {
	fprintf(p_err, "usage: %s PACK [--cat PATH]\n", p_argv0);
	return 2;
}

// Ends the tool's output: flushes what is buffered and, when the tool owns
// the stream (its standard output), closes it. A write refused anywhere on the
// way (a full disk, a closed pipe) shows up as a failed write, a flush or a
// close, or as the stream's error flag; any of them fails the output.
static bool finish_output(FILE *p_out, bool p_close_out) {
	bool written = fflush(p_out) == 0 && !ferror(p_out);
	if (p_close_out) {
		written = fclose(p_out) == 0 && written;
	}
	return written;
}

static int write_failed(const char *p_what, FILE *p_err) {
	const int error = errno;
	fprintf(p_err, "qm-pack-check: cannot write %s: %s\n", p_what, error ? strerror(error) : "write error");
	return 3;
}

static int list_entries(const String &p_pack, FILE *p_out, bool p_close_out, FILE *p_err) {
	Ref<FileAccess> f = FileAccess::open(p_pack, FileAccess::READ | FileAccess::SKIP_PACK);
	Vector<SealedPackEntry> entries;
	if (f.is_null() || !read_sealed_directory(f, entries)) {
		return 1;
	}
	errno = 0;
	bool written = true;
	for (const SealedPackEntry &entry : entries) {
		const String path = "res://" + PackedData::get_simplified_path(entry.path);
		if (fprintf(p_out, "%s\t%llu\t%llu\t%d\n", path.utf8().get_data(), (unsigned long long)entry.offset, (unsigned long long)entry.size, entry.encrypted ? 1 : 0) < 0) {
			written = false;
			break;
		}
	}
	if (!finish_output(p_out, p_close_out) || !written) {
		return write_failed("the entry list", p_err);
	}
	return 0;
}

static int cat_entry(const String &p_path, FILE *p_out, bool p_close_out, FILE *p_err) {
	String path = p_path;
	if (!path.begins_with("res://")) {
		path = "res://" + path;
	}
	const CharString shown = path.utf8();
	if (!PackedData::get_singleton()->has_path(path)) {
		fprintf(p_err, "qm-pack-check: no entry %s in the pack\n", shown.get_data());
		return 3;
	}
	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
	if (f.is_null()) {
		fprintf(p_err, "qm-pack-check: cannot open %s\n", shown.get_data());
		return 3;
	}

	errno = 0;
	const uint64_t length = f->get_length();
	uint64_t total = 0;
	std::vector<uint8_t> buffer(64 * 1024);
	while (total < length) {
		const uint64_t want = MIN<uint64_t>(buffer.size(), length - total);
		const uint64_t got = f->get_buffer(buffer.data(), want);
		if (got > 0 && fwrite(buffer.data(), 1, size_t(got), p_out) != got) {
			return write_failed(shown.get_data(), p_err);
		}
		total += got;
		if (got < want) {
			break;
		}
	}
	if (!finish_output(p_out, p_close_out)) {
		return write_failed(shown.get_data(), p_err);
	}
	if (total != length) {
		fprintf(p_err, "qm-pack-check: %s ends after %llu of %llu bytes\n", shown.get_data(), (unsigned long long)total, (unsigned long long)length);
		return 3;
	}
	return 0;
}

int run_pack_check(int p_argc, const char *const *p_argv, FILE *p_out, bool p_close_out, FILE *p_err) {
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
		return list_entries(pack, p_out, p_close_out, p_err);
	}
	return cat_entry(String::utf8(p_argv[3]), p_out, p_close_out, p_err);
}
