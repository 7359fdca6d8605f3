#include "core/io/sealed_pack.h"

#include "core/crypto/crypto_core.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/sealed_pack_tables.h"

uint8_t pack_encryption_key[32] = {};

// The two labels are hashed as raw bytes, without a terminator.
static const char sealed_trailer_label[17] = { 'q', 'u', 'i', 'l', 'l', 'm', 'e', 'r', 'e', '.', 't', 'r', 'a', 'i', 'l', 'e', 'r' };
static const char sealed_check_label[15] = { 'q', 'u', 'i', 'l', 'l', 'm', 'e', 'r', 'e', '.', 'c', 'h', 'e', 'c', 'k' };

static inline uint8_t rotate_byte_left(uint8_t p_value, unsigned int p_bits) {
	p_bits &= 7;
	if (p_bits == 0) {
		return p_value;
	}
	return uint8_t((p_value << p_bits) | (p_value >> (8 - p_bits)));
}

static inline uint64_t decode_le(const uint8_t *p_bytes, int p_count) {
	uint64_t value = 0;
	for (int i = p_count - 1; i >= 0; i--) {
		value = (value << 8) | p_bytes[i];
	}
	return value;
}

void build_pack_encryption_key() {
	const uint8_t m = sealed_pack_multiplier;
	for (unsigned int i = 0; i < 32; i++) {
		const uint8_t a = sealed_pack_table_a[i];
		const uint8_t b = sealed_pack_table_b[(sealed_pack_map_b[0] * i + sealed_pack_map_b[1]) % 32];
		const uint8_t c = sealed_pack_table_c[(sealed_pack_map_c[0] * i + sealed_pack_map_c[1]) % 32];
		const uint8_t s = uint8_t(a * m + b);
		const uint8_t r = rotate_byte_left(c, i % 8);
		pack_encryption_key[i] = uint8_t(s ^ r);
	}
}

namespace {
// Assembles the key before main(), so it is in place before the pack
// registry exists. The tables are constant-initialised and therefore ready.
struct PackEncryptionKeyInitializer {
	PackEncryptionKeyInitializer() {
		build_pack_encryption_key();
	}
};
PackEncryptionKeyInitializer pack_encryption_key_initializer;
} // namespace

void seal_digest(const char *p_label, size_t p_label_length, const uint8_t *p_extra, uint8_t r_digest[32]) {
	CryptoCore::SHA256Context ctx;
	ctx.start();
	ctx.update(reinterpret_cast<const uint8_t *>(p_label), p_label_length);
	ctx.update(pack_encryption_key, sizeof(pack_encryption_key));
	if (p_extra) {
		ctx.update(p_extra, SEALED_HEADER_SIZE);
	}
	ctx.finish(r_digest);
}

bool read_sealed_directory(Ref<FileAccess> p_file, Vector<SealedPackEntry> &r_entries) {
	if (p_file.is_null()) {
		return false;
	}

	const uint64_t file_length = p_file->get_length();
	if (file_length < SEALED_TRAILER_SIZE) {
		return false;
	}

	uint8_t trailer[SEALED_TRAILER_SIZE];
	p_file->seek(file_length - SEALED_TRAILER_SIZE);
	if (p_file->get_buffer(trailer, SEALED_TRAILER_SIZE) != SEALED_TRAILER_SIZE) {
		return false;
	}

	uint8_t mask[32];
	seal_digest(sealed_trailer_label, sizeof(sealed_trailer_label), nullptr, mask);
	uint8_t header[SEALED_HEADER_SIZE];
	for (int i = 0; i < SEALED_HEADER_SIZE; i++) {
		header[i] = trailer[i] ^ mask[i];
	}

	// A pack sealed with another key or other labels fails here.
	uint8_t check[32];
	seal_digest(sealed_check_label, sizeof(sealed_check_label), header, check);
	if (memcmp(check, trailer + SEALED_HEADER_SIZE, SEALED_CHECK_SIZE) != 0) {
		return false;
	}

	const uint64_t directory_offset = decode_le(header, 8);
	const uint64_t directory_size = decode_le(header + 8, 8);
	const uint32_t entry_count = uint32_t(decode_le(header + 16, 4));
	const uint32_t reserved = uint32_t(decode_le(header + 20, 4));

	// Bounds are compared by subtraction from the trailer's start, which the
	// earlier length check keeps from wrapping.
	const uint64_t trailer_start = file_length - SEALED_TRAILER_SIZE;
	if (reserved != 0 || directory_offset > trailer_start) {
		return false;
	}
	if (directory_size > trailer_start - directory_offset) {
		return false;
	}

	Vector<uint8_t> key;
	key.resize(32);
	memcpy(key.ptrw(), pack_encryption_key, 32);

	p_file->seek(directory_offset);
	Ref<FileAccessEncrypted> directory;
	directory.instantiate();
	if (directory->open_and_parse(p_file, key, FileAccessEncrypted::MODE_READ, false) != OK) {
		return false;
	}

	// Each record takes at least 40 bytes and a short read ends the loop, so
	// a large entry_count cannot make it run past the decrypted directory.
	Vector<SealedPackEntry> entries;
	for (uint32_t i = 0; i < entry_count; i++) {
		SealedPackEntry entry;
		entry.size = directory->get_64();
		entry.offset = directory->get_64();
		const uint32_t flags = directory->get_32();
		directory->get_buffer(entry.md5, 16);
		const uint32_t path_length = directory->get_32();

		if (directory->eof_reached() || flags > SEALED_ENTRY_ENCRYPTED || path_length > SEALED_MAX_PATH_LENGTH || entry.offset > directory_offset) {
			return false;
		}

		// Zeroed whole: resize leaves the bytes undefined, and a short read
		// (refused below) must not hand stale memory to the UTF-8 decoder.
		Vector<uint8_t> path;
		path.resize(int64_t(path_length) + 1);
		memset(path.ptrw(), 0, size_t(path_length) + 1);
		directory->get_buffer(path.ptrw(), path_length);
		entry.path = String::utf8(reinterpret_cast<const char *>(path.ptr()), int(path_length));
		entry.encrypted = (flags & SEALED_ENTRY_ENCRYPTED) != 0;

		// When the list cannot grow the container reports it; the entry is left out.
		entries.push_back(entry);
	}

	// A path read that ran past the end of the decrypted directory.
	if (directory->eof_reached()) {
		return false;
	}

	r_entries = entries;
	return true;
}
