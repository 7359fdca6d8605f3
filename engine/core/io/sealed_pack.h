#pragma once

// Sealed resource packs: the file ends in a 32-byte trailer whose masked
// header locates an encrypted directory; the trailer, the directory and any
// encrypted entry all depend on the runtime's pack key.
//
// Trailer (last 32 bytes of the file):
//   [0, 24)  header XOR SHA-256(trailer label | key)[0, 24)
//   [24, 32) SHA-256(check label | key | header)[0, 8)
// Header, little-endian: u64 directory_offset, u64 directory_size,
//   u32 entry_count, u32 reserved (0).
// Directory: a FileAccessEncrypted stream without magic at directory_offset,
//   holding entry_count records of u64 size, u64 offset, u32 flags,
//   16-byte md5, u32 path_length and path_length bytes of UTF-8 path.

#include "core/io/file_access.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#define SEALED_TRAILER_SIZE 32
#define SEALED_HEADER_SIZE 24
#define SEALED_CHECK_SIZE 8
#define SEALED_MAX_PATH_LENGTH 4096
#define SEALED_ENTRY_ENCRYPTED 1

// The key of sealed packs and of their encrypted entries. Zero until the
// start-up initialiser has assembled it, read-only afterwards.
extern uint8_t pack_encryption_key[32];

struct SealedPackEntry {
	String path;
	uint64_t offset = 0;
	uint64_t size = 0;
	uint8_t md5[16] = {};
	bool encrypted = false;
};

// Assembles pack_encryption_key from the key tables. Runs once among the
// program's static initialisers.
void build_pack_encryption_key();

// SHA-256 of the label's bytes, the pack key and, when given, the 24 header bytes.
void seal_digest(const char *p_label, size_t p_label_length, const uint8_t *p_extra, uint8_t r_digest[32]);

// Validates the trailer of p_file and reads its directory. On success r_entries
// is replaced by the entries in directory order; on failure it is untouched.
// Reports failure only through the result.
bool read_sealed_directory(Ref<FileAccess> p_file, Vector<SealedPackEntry> &r_entries);
