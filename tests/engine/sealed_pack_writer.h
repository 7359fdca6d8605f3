#pragma once

// Test-only writer of sealed packs, written straight against mbedTLS so it
// shares no code with the reader it checks. Besides well-formed packs it can
// produce the malformed ones the reader must refuse: every stage of the
// layout can be edited before the next is built on it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmtest {

using Bytes = std::vector<uint8_t>;
using Key = std::array<uint8_t, 32>;
using Md5 = std::array<uint8_t, 16>;
using Iv = std::array<uint8_t, 16>;

inline constexpr std::string_view kTrailerLabel = "quillmere.trailer";
inline constexpr std::string_view kCheckLabel = "quillmere.check";

Key key_from_hex(std::string_view hex);
Bytes bytes_of(std::string_view text);
Md5 md5_of(const Bytes &data);

// SHA-256 of the label's bytes, the key and, when given, the extra bytes.
std::array<uint8_t, 32> label_digest(std::string_view label, const Key &key, const uint8_t *extra, size_t extra_len);

// An encrypted-file stream without magic: MD5 | u64 length | IV | AES-256-CFB
// ciphertext of the plaintext zero-padded to a multiple of 16 bytes.
Bytes encrypt_stream(const Bytes &plain, const Key &key, const Iv &iv);

struct SealedHeader {
	uint64_t directory_offset = 0;
	uint64_t directory_size = 0;
	uint32_t entry_count = 0;
	uint32_t reserved = 0;
};

// The 32-byte trailer: masked header and check, for this header and key.
std::array<uint8_t, 32> make_trailer(const SealedHeader &header, const Key &key, std::string_view trailer_label = kTrailerLabel, std::string_view check_label = kCheckLabel);

struct DirectoryRecord {
	uint64_t size = 0;
	uint64_t offset = 0;
	uint32_t flags = 0;
	Md5 md5{};
	uint32_t path_length = 0;
	std::string path;
};

Bytes encode_records(const std::vector<DirectoryRecord> &records);

struct PackEntry {
	std::string path;
	Bytes data;
	bool encrypted = false;
};

struct SealedPackWriter {
	Key key{};
	std::vector<PackEntry> entries;
	// Bytes of a host file the pack is appended to; offsets count from its start.
	Bytes prefix;
	// Zero bytes before the prefix that build() counts in every offset but
	// leaves out of what it returns: the file is written with them as a hole
	// (TempDir::write_after_gap), so that a pack reaching past 4 GiB costs
	// no memory.
	uint64_t gap = 0;

	// Adjustments for malformed packs, applied in this order.
	std::function<void(std::vector<DirectoryRecord> &records, uint64_t directory_offset)> edit_records;
	std::function<void(Bytes &plaintext)> edit_directory;
	std::optional<Key> directory_key;
	std::function<void(Bytes &block)> edit_directory_block;
	std::function<void(SealedHeader &header)> edit_header;
	std::string trailer_label{ kTrailerLabel };
	std::string check_label{ kCheckLabel };

	SealedPackWriter &add(std::string path, Bytes data, bool encrypted = false);
	Bytes build() const;
};

} // namespace qmtest
