/*
 * Builds a sealed pack in memory: the prefix, the entries' data, the encrypted directory and the
 * trailer. build() drives the helpers in that order, because each part records where the earlier
 * ones landed, and calls the edit hooks in between so that later parts are computed from the
 * edited ones. IVs come from a counter that restarts on each call, so an unchanged writer with
 * repeatable hooks gives the same bytes again.
 */
#include "sealed_pack_writer.h"

#include <mbedtls/aes.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>

#include <stdexcept>

namespace qmtest {

namespace {

void put_le(Bytes &out, uint64_t value, int bytes) {
	for (int i = 0; i < bytes; i++) {
		out.push_back(uint8_t(value >> (8 * i)));
	}
}

// The same seed gives the same IV. The odd multiplier maps different seeds to different starting
// states, and each byte is the top byte of the state after another mixing round.
Iv iv_for(uint64_t seed) {
	Iv iv{};
	uint64_t x = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
	for (auto &b : iv) {
		x ^= x >> 29;
		x *= 0xBF58476D1CE4E5B9ull;
		b = uint8_t(x >> 56);
	}
	return iv;
}

} // namespace

std::array<uint8_t, 32> label_digest(std::string_view label, const Key &key, const uint8_t *extra, size_t extra_len) {
	mbedtls_sha256_context ctx;
	mbedtls_sha256_init(&ctx);
	// The 0 selects SHA-256 rather than SHA-224.
	mbedtls_sha256_starts_ret(&ctx, 0);
	mbedtls_sha256_update_ret(&ctx, reinterpret_cast<const uint8_t *>(label.data()), label.size());
	mbedtls_sha256_update_ret(&ctx, key.data(), key.size());
	if (extra) {
		mbedtls_sha256_update_ret(&ctx, extra, extra_len);
	}
	std::array<uint8_t, 32> out{};
	mbedtls_sha256_finish_ret(&ctx, out.data());
	mbedtls_sha256_free(&ctx);
	return out;
}

Key key_from_hex(std::string_view hex) {
	if (hex.size() != 64) {
		throw std::invalid_argument("key must be 64 hex digits");
	}
	Key key{};
	for (size_t i = 0; i < 32; i++) {
		key[i] = uint8_t(std::stoul(std::string(hex.substr(2 * i, 2)), nullptr, 16));
	}
	return key;
}

Bytes bytes_of(std::string_view text) {
	return Bytes(text.begin(), text.end());
}

Md5 md5_of(const Bytes &data) {
	Md5 out{};
	mbedtls_md5_ret(data.data(), data.size(), out.data());
	return out;
}

// MD5 and length describe the plaintext before padding. A 13-byte input is padded to 16 and gives
// 16 + 8 + 16 + 16 = 56 bytes; an empty one gives the 40 leading bytes alone.
Bytes encrypt_stream(const Bytes &plain, const Key &key, const Iv &iv) {
	Bytes padded = plain;
	padded.resize((plain.size() + 15) / 16 * 16, 0);

	Bytes out;
	const Md5 digest = md5_of(plain);
	out.insert(out.end(), digest.begin(), digest.end());
	put_le(out, plain.size(), 8);
	out.insert(out.end(), iv.begin(), iv.end());

	Bytes cipher(padded.size());
	mbedtls_aes_context aes;
	mbedtls_aes_init(&aes);
	mbedtls_aes_setkey_enc(&aes, key.data(), 256);
	// The cipher call updates the IV it is given, so it works on a copy.
	Iv running = iv;
	size_t iv_off = 0;
	mbedtls_aes_crypt_cfb128(&aes, MBEDTLS_AES_ENCRYPT, padded.size(), &iv_off, running.data(), padded.data(), cipher.data());
	mbedtls_aes_free(&aes);

	out.insert(out.end(), cipher.begin(), cipher.end());
	return out;
}

std::array<uint8_t, 32> make_trailer(const SealedHeader &header, const Key &key, std::string_view trailer_label, std::string_view check_label) {
	Bytes plain;
	put_le(plain, header.directory_offset, 8);
	put_le(plain, header.directory_size, 8);
	put_le(plain, header.entry_count, 4);
	put_le(plain, header.reserved, 4);

	const auto mask = label_digest(trailer_label, key, nullptr, 0);
	// The check covers the header before masking; its first 8 bytes fill the trailer after the 24
	// masked ones.
	const auto check = label_digest(check_label, key, plain.data(), plain.size());

	std::array<uint8_t, 32> trailer{};
	for (size_t i = 0; i < 24; i++) {
		trailer[i] = plain[i] ^ mask[i];
	}
	for (size_t i = 0; i < 8; i++) {
		trailer[24 + i] = check[i];
	}
	return trailer;
}

Bytes encode_records(const std::vector<DirectoryRecord> &records) {
	Bytes out;
	for (const DirectoryRecord &r : records) {
		put_le(out, r.size, 8);
		put_le(out, r.offset, 8);
		put_le(out, r.flags, 4);
		out.insert(out.end(), r.md5.begin(), r.md5.end());
		// The length comes from the record, not from the path, so edit_records can make the two
		// disagree.
		put_le(out, r.path_length, 4);
		out.insert(out.end(), r.path.begin(), r.path.end());
	}
	return out;
}

SealedPackWriter &SealedPackWriter::add(std::string path, Bytes data, bool encrypted) {
	entries.push_back(PackEntry{ std::move(path), std::move(data), encrypted });
	return *this;
}

Bytes SealedPackWriter::build() const {
	Bytes out = prefix;
	std::vector<DirectoryRecord> records;
	uint64_t seed = 1;

	for (const PackEntry &e : entries) {
		DirectoryRecord r;
		// Offsets count the gap and the prefix, and size is the plaintext's even for an encrypted
		// entry. With neither gap nor prefix, a plain 16-byte entry lies at 0, an encrypted
		// 13-byte one at 16, and the next at 72, after its 56-byte stream.
		r.offset = gap + out.size();
		r.size = e.data.size();
		r.flags = e.encrypted ? 1 : 0;
		r.md5 = md5_of(e.data);
		r.path_length = uint32_t(e.path.size());
		r.path = e.path;
		if (e.encrypted) {
			const Bytes stream = encrypt_stream(e.data, key, iv_for(seed++));
			out.insert(out.end(), stream.begin(), stream.end());
		} else {
			out.insert(out.end(), e.data.begin(), e.data.end());
		}
		records.push_back(std::move(r));
	}

	const uint64_t directory_offset = gap + out.size();
	if (edit_records) {
		edit_records(records, directory_offset);
	}
	Bytes plaintext = encode_records(records);
	if (edit_directory) {
		edit_directory(plaintext);
	}
	// directory_key replaces the key for this stream only. The trailer still uses key, so a reader
	// gets past the trailer and fails on the directory.
	Bytes block = encrypt_stream(plaintext, directory_key.value_or(key), iv_for(seed++));
	if (edit_directory_block) {
		edit_directory_block(block);
	}
	out.insert(out.end(), block.begin(), block.end());

	SealedHeader header;
	header.directory_offset = directory_offset;
	header.directory_size = block.size();
	// The count follows records added or removed by edit_records, but not changes that
	// edit_directory made to the encoded bytes.
	header.entry_count = uint32_t(records.size());
	if (edit_header) {
		edit_header(header);
	}
	// Mask and check are computed after edit_header, so an altered header still passes the check
	// and reaches the reader's tests of its fields.
	const auto trailer = make_trailer(header, key, trailer_label, check_label);
	out.insert(out.end(), trailer.begin(), trailer.end());
	return out;
}

} // namespace qmtest
