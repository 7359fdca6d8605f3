// The engine's side of core/io/file_access_pack: the pack registry,
// PackedSourcePCK::get_file and FileAccessPack, which serves a registered
// file by reopening its pack. Encrypted entries are keyed with the runtime's
// pack key.

#include "core/io/file_access_pack.h"

#include "core/error/error_macros.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/sealed_pack.h"
#include "core/variant/variant.h"

PackedData *PackedData::singleton = nullptr;

String PackedData::get_simplified_path(const String &p_path) {
	return p_path.simplify_path().trim_prefix("res://");
}

void PackedData::add_pack_source(PackSource *p_source) {
	if (p_source != nullptr) {
		sources.push_back(p_source);
	}
}

// p_md5 must point to at least 16 readable bytes.
void PackedData::add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files, bool p_encrypted, bool p_bundle, bool p_delta, const String &p_salt) {
	const String simplified_path = get_simplified_path(p_path);
	const bool exists = files.count(simplified_path) > 0;

	PackedFile pf;
	pf.pack = p_pkg_path;
	pf.offset = p_ofs;
	pf.size = p_size;
	memcpy(pf.md5, p_md5, 16);
	pf.src = p_src;
	pf.encrypted = p_encrypted;
	pf.bundle = p_bundle;
	pf.delta = p_delta;
	pf.salt = p_salt;
	// Recorded even when the entry below is not stored because the path is already taken.
	add_path_calls.push_back({ p_path, pf, p_replace_files });

	// The first registration of a path wins unless p_replace_files is set, so the order in which
	// packs are added matters.
	if (!exists || p_replace_files) {
		files[simplified_path] = pf;
	}
}

void PackedData::remove_path(const String &p_path) {
	files.erase(get_simplified_path(p_path));
}

Error PackedData::add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	// Sources are tried in the order they were added, and the first to accept the pack ends the
	// search.
	for (int64_t i = 0; i < sources.size(); i++) {
		if (sources[i]->try_open_pack(p_path, p_replace_files, p_offset)) {
			return OK;
		}
	}
	return ERR_FILE_UNRECOGNIZED;
}

void PackedData::clear() {
	// Forgets the registered paths only; the sources stay, so packs can be added again.
	files.clear();
}

Ref<FileAccess> PackedData::try_open_path(const String &p_path) {
	auto E = files.find(get_simplified_path(p_path));
	if (E == files.end()) {
		return Ref<FileAccess>();
	}
	return E->second.src->get_file(p_path, &E->second);
}

bool PackedData::has_path(const String &p_path) {
	return files.count(get_simplified_path(p_path)) > 0;
}

PackedData::PackedData() {
	singleton = this;
	add_pack_source(memnew(PackedSourcePCK));
}

// The registry owns its sources and deletes them here, so each must have been created with memnew
// and not be freed elsewhere.
PackedData::~PackedData() {
	if (singleton == this) {
		singleton = nullptr;
	}
	for (int64_t i = 0; i < sources.size(); i++) {
		memdelete(sources[i]);
	}
}

Ref<FileAccess> PackedSourcePCK::get_file(const String &p_path, PackedData::PackedFile *p_file, const Vector<uint8_t> &p_decryption_key) {
	(void)p_decryption_key;
	// The entry is copied into the new file, so replacing or removing its path later does not
	// disturb a file already open.
	return memnew(FileAccessPack(p_path, *p_file));
}

FileAccessPack::FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file) :
		pf(p_file) {
	// The pack is reopened as any file is read, the registry first, so a pack
	// that was itself loaded from inside another pack is found there.
	Error err = OK;
	Ref<FileAccess> base = FileAccess::open(pf.pack, FileAccess::READ, &err);
	ERR_FAIL_COND_MSG(base.is_null(), vformat("Can't open pack-referenced file \"%s\" from pack \"%s\" due to error \"%s\".", p_path, pf.pack, error_names[err]));

	// Must precede open_and_parse, which reads the encryption header from the current position.
	base->seek(pf.offset);
	off = pf.offset;

	if (pf.encrypted) {
		Vector<uint8_t> key;
		// open_and_parse accepts only 32-byte keys.
		key.resize(32);
		memcpy(key.ptrw(), pack_encryption_key, 32);

		Ref<FileAccessEncrypted> fae;
		fae.instantiate();
		err = fae->open_and_parse(base, key, FileAccessEncrypted::MODE_READ, false);
		// On failure the file stays closed rather than serving the raw stream.
		ERR_FAIL_COND_MSG(err != OK, vformat("Can't open encrypted pack-referenced file \"%s\" from pack \"%s\" due to error \"%s\".", p_path, pf.pack, error_names[err]));
		base = fae;
		// The decrypted stream starts at the entry's first plaintext byte, so the pack offset no
		// longer applies to seeks.
		off = 0;
	}

	// Assigned only once everything has succeeded. After an early return f is null, is_open() is
	// false, and FileAccess::open turns that into a failed open.
	f = base;
	pos = 0;
	eof = false;
}

Error FileAccessPack::open_internal(const String &p_path, int p_mode_flags) {
	(void)p_path;
	(void)p_mode_flags;
	ERR_PRINT("Can't open pack-referenced file.");
	return ERR_UNAVAILABLE;
}

bool FileAccessPack::is_open() const {
	return f.is_valid() && f->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(f.is_null(), "File must be opened before use.");
	pos = p_position;
	// Seeking to the very end is not yet eof: with size 10, seek(10) leaves it clear and seek(11)
	// sets it. Past the end pos keeps the requested value and f is not moved.
	eof = p_position > pf.size;
	if (!eof) {
		f->seek(off + p_position);
	}
}

void FileAccessPack::seek_end(int64_t p_position) {
	// Unsigned arithmetic: an entry size above INT64_MAX must not overflow a
	// signed sum. A position before the start clamps to it.
	if (p_position < 0) {
		// Adding 1 before negating avoids overflow for INT64_MIN. For -3 this gives 2 + 1 = 3, so
		// a size of 10 seeks to 7.
		const uint64_t back = uint64_t(-(p_position + 1)) + 1;
		seek(back > pf.size ? 0 : pf.size - back);
	} else {
		seek(pf.size + uint64_t(p_position));
	}
}

uint64_t FileAccessPack::get_position() const {
	return pos;
}

uint64_t FileAccessPack::get_length() const {
	return pf.size;
}

bool FileAccessPack::eof_reached() const {
	return eof;
}

uint64_t FileAccessPack::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	ERR_FAIL_COND_V_MSG(f.is_null(), 0, "File must be opened before use.");
	ERR_FAIL_COND_V(!p_dst && p_length > 0, 0);

	// Has to come before pf.size - pos below, which would wrap after a seek past the end.
	if (eof) {
		return 0;
	}

	uint64_t to_read = p_length;
	// Keeps reads inside this entry, as the pack's next bytes may belong to another. With size 10
	// and pos 8, a request for 5 is cut to 2 and sets eof.
	if (to_read > pf.size - pos) {
		eof = true;
		to_read = pf.size - pos;
	}
	if (to_read == 0) {
		return 0;
	}

	// An entry that claims bytes beyond its pack file reads short.
	const uint64_t got = f->get_buffer(p_dst, to_read);
	pos += got;
	if (got < to_read) {
		eof = true;
	}
	return got;
}

Error FileAccessPack::get_error() const {
	if (eof) {
		return ERR_FILE_EOF;
	}
	return OK;
}

Error FileAccessPack::resize(int64_t p_length) {
	(void)p_length;
	ERR_FAIL_V_MSG(FAILED, "Can't resize a file opened in a pack.");
}

void FileAccessPack::flush() {
	ERR_FAIL_COND_MSG(true, "Can't flush a file opened in a pack.");
}

bool FileAccessPack::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	(void)p_src;
	(void)p_length;
	ERR_FAIL_V_MSG(false, "Can't store to a file opened in a pack.");
}

bool FileAccessPack::file_exists(const String &p_name) {
	(void)p_name;
	return false;
}

void FileAccessPack::close() {
	// Drops only the stream; pf remains, so get_length() still answers after closing.
	f.unref();
}
