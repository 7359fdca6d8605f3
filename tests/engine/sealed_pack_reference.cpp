/*
 * Predicts from a pack's bytes whether it is accepted, and with which records. read_directory()
 * starts at the end of the file: it unmasks the trailer, verifies it, bounds the directory and
 * passes its offset to open_stream(), whose plaintext it splits into records. A refusal returns
 * early with accepted still false, and the order of the checks decides which failure is reported.
 */
#include "sealed_pack_reference.h"

#include <mbedtls/aes.h>

#include <algorithm>
#include <cstring>

namespace qmtest {

namespace {

constexpr uint64_t kTrailerSize = 32;
constexpr uint64_t kHeaderSize = 24;
// Size 8, offset 8, flags 4, MD5 16 and path length 4; the path's bytes follow.
constexpr uint64_t kRecordFixedSize = 40;
constexpr uint32_t kMaxPathLength = 4096;

uint64_t get_le(const uint8_t *p, int bytes) {
	uint64_t value = 0;
	for (int i = bytes - 1; i >= 0; i--) {
		value = (value << 8) | p[i];
	}
	return value;
}

// A read cursor over a file that, like a file read, copies what is there and
// leaves the rest of the destination zero.
struct Cursor {
	const Bytes &file;
	uint64_t position;

	// The position moves only by what was copied, so it stops at the end of the file. In a
	// 100-byte file, taking 16 bytes from 90 yields ten bytes and six zeros and leaves the
	// position at 100. A start past the end stays where it is.
	void take(uint8_t *dst, uint64_t n) {
		memset(dst, 0, size_t(n));
		const uint64_t start = std::min<uint64_t>(position, file.size());
		const uint64_t copied = std::min<uint64_t>(n, file.size() - start);
		if (copied > 0) {
			memcpy(dst, file.data() + start, size_t(copied));
		}
		position += copied;
	}
};

} // namespace

const char *stream_failure_text(StreamOutcome outcome) {
	switch (outcome) {
		case StreamOutcome::PastEnd:
			return "Condition \"p_base->get_length() < base + length\" is true. Returning: ERR_FILE_CORRUPT";
		case StreamOutcome::ShortBlock:
			return "Condition \"blen != ds\" is true. Returning: ERR_FILE_CORRUPT";
		case StreamOutcome::Md5Mismatch:
			return "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.";
		case StreamOutcome::Opened:
			break;
	}
	return "";
}

StreamOpen open_stream(const Bytes &file, uint64_t at, const Key &key) {
	Cursor cursor{ file, at };
	Md5 stored_md5{};
	uint8_t length_bytes[8];
	Iv iv{};
	cursor.take(stored_md5.data(), 16);
	cursor.take(length_bytes, 8);
	cursor.take(iv.data(), 16);
	const uint64_t length = get_le(length_bytes, 8);
	const uint64_t base = cursor.position;
	const uint64_t file_length = file.size();

	StreamOpen result;
	// Testing base first keeps the subtraction from wrapping when the stream starts past the end
	// of the file.
	if (base > file_length || length > file_length - base) {
		result.outcome = StreamOutcome::PastEnd;
		return result;
	}
	// Length 17 pads to 32: with 20 bytes left it passes the check above and ends as ShortBlock
	// here. The sum cannot wrap, as length is already bounded by the file.
	const uint64_t padded = (length + 15) / 16 * 16;
	if (padded > file_length - base) {
		result.outcome = StreamOutcome::ShortBlock;
		return result;
	}

	Bytes plain(size_t(padded), 0);
	mbedtls_aes_context aes;
	mbedtls_aes_init(&aes);
	// CFB runs the block cipher forwards in both directions, so decryption takes the encryption
	// key schedule too.
	mbedtls_aes_setkey_enc(&aes, key.data(), 256);
	size_t iv_offset = 0;
	mbedtls_aes_crypt_cfb128(&aes, MBEDTLS_AES_DECRYPT, plain.size(), &iv_offset, iv.data(), file.data() + base, plain.data());
	mbedtls_aes_free(&aes);
	// The stored MD5 covers the plaintext without its padding, so the padding has to go before the
	// comparison.
	plain.resize(size_t(length));

	if (md5_of(plain) != stored_md5) {
		result.outcome = StreamOutcome::Md5Mismatch;
		return result;
	}
	result.plain = std::move(plain);
	return result;
}

ReferenceDirectory read_directory(const Bytes &file, const Key &key) {
	ReferenceDirectory result;
	if (file.size() < kTrailerSize) {
		return result;
	}
	const uint64_t trailer_start = file.size() - kTrailerSize;
	const uint8_t *trailer = file.data() + trailer_start;

	const auto mask = label_digest(kTrailerLabel, key, nullptr, 0);
	uint8_t header[kHeaderSize];
	for (size_t i = 0; i < kHeaderSize; i++) {
		header[i] = trailer[i] ^ mask[i];
	}
	// The check is computed over the unmasked header, so the mask has to come off first; a
	// different key fails here.
	const auto check = label_digest(kCheckLabel, key, header, kHeaderSize);
	if (memcmp(check.data(), trailer + kHeaderSize, 8) != 0) {
		return result;
	}

	const uint64_t directory_offset = get_le(header, 8);
	const uint64_t directory_size = get_le(header + 8, 8);
	const uint64_t entry_count = get_le(header + 16, 4);
	if (get_le(header + 20, 4) != 0 || directory_offset > trailer_start || directory_size > trailer_start - directory_offset) {
		return result;
	}

	// The stream is read from the whole file; directory_size is only a bound.
	const StreamOpen directory = open_stream(file, directory_offset, key);
	if (directory.outcome != StreamOutcome::Opened) {
		result.stream_failure = directory.outcome;
		return result;
	}

	const Bytes &plain = directory.plain;
	uint64_t at = 0;
	for (uint64_t i = 0; i < entry_count; i++) {
		// Since at never passes plain.size(), the subtraction cannot wrap. An entry_count larger
		// than the plaintext can hold ends here, while bytes left over after the last record are
		// not looked at.
		if (plain.size() - at < kRecordFixedSize) {
			return result;
		}
		DirectoryRecord r;
		const uint8_t *record = plain.data() + at;
		r.size = get_le(record, 8);
		r.offset = get_le(record + 8, 8);
		r.flags = uint32_t(get_le(record + 16, 4));
		std::copy_n(record + 20, 16, r.md5.begin());
		r.path_length = uint32_t(get_le(record + 36, 4));
		at += kRecordFixedSize;
		if (r.flags > 1 || r.path_length > kMaxPathLength || r.offset > directory_offset) {
			return result;
		}
		if (plain.size() - at < r.path_length) {
			return result;
		}
		r.path.assign(reinterpret_cast<const char *>(plain.data() + at), r.path_length);
		at += r.path_length;
		result.records.push_back(std::move(r));
	}
	result.accepted = true;
	return result;
}

} // namespace qmtest
