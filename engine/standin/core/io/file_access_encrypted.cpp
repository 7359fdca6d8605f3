/*
 * Decrypts a whole encrypted block into memory at open time and then serves reads from that
 * plaintext. open_and_parse starts at the base file's current position, reads the header,
 * decrypts, checks the hash and only then stores the base file. That stored Ref doubles as the
 * open flag tested by is_open and get_buffer. Seeks and reads move a cursor over the decrypted
 * bytes and leave the base file alone.
 */
#include "core/io/file_access_encrypted.h"

#include "core/crypto/crypto_core.h"
#include "core/error/error_macros.h"
#include "core/variant/variant.h"

Error FileAccessEncrypted::open_and_parse(Ref<FileAccess> p_base, const Vector<uint8_t> &p_key, Mode p_mode, bool p_with_magic, const Vector<uint8_t> &p_iv) {
	ERR_FAIL_COND_V_MSG(file.is_valid(), ERR_ALREADY_IN_USE, vformat("Can't open file while another file from path '%s' is open.", file->get_path()));
	ERR_FAIL_COND_V(p_key.size() != 32, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_base.is_null(), ERR_INVALID_PARAMETER);
	// Only reading is needed by the runtime's packs; streams are written by the pack tools.
	ERR_FAIL_COND_V_MSG(p_mode != MODE_READ, ERR_UNAVAILABLE, "Only reading is supported.");
	(void)p_iv;

	pos = 0;
	eof = false;
	key = p_key;

	if (p_with_magic) {
		const uint32_t magic = p_base->get_32();
		ERR_FAIL_COND_V(magic != ENCRYPTED_HEADER_MAGIC, ERR_FILE_UNRECOGNIZED);
	}

	unsigned char md5d[16];
	// The header order is fixed: an optional 4-byte magic, 16 bytes of MD5, 8 of plaintext length
	// and 16 of IV. Without the magic, the ciphertext therefore begins 40 bytes after the starting
	// position.
	p_base->get_buffer(md5d, 16);
	length = p_base->get_64();

	uint8_t iv[16];
	p_base->get_buffer(iv, 16);

	base = p_base->get_position();
	// The block must lie inside the base file. Tested as a subtraction so a
	// stored length near 2^64 cannot wrap around and pass.
	const uint64_t base_length = p_base->get_length();
	if (unlikely(base > base_length || length > base_length - base)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"p_base->get_length() < base + length\" is true. Returning: ERR_FILE_CORRUPT");
		return ERR_FILE_CORRUPT;
	}

	uint64_t ds = length;
	// The ciphertext is stored in whole 16-byte blocks, so a length of 20 reads 32 bytes. The
	// check above covers only the unpadded length; missing padding shows up as a short read below.
	if (ds % 16) {
		ds += 16 - (ds % 16);
	}
	ERR_FAIL_COND_V(data.resize(int64_t(ds)) != OK, ERR_OUT_OF_MEMORY);

	const uint64_t blen = p_base->get_buffer(data.ptrw(), ds);
	ERR_FAIL_COND_V(blen != ds, ERR_FILE_CORRUPT);

	{
		CryptoCore::AESContext ctx;
		ctx.set_encode_key(key.ptr(), 256); // CFB uses the encryption key both ways.
		ctx.decrypt_cfb(size_t(ds), iv, data.ptr(), data.ptrw());
	}

	// Drops the padding before hashing, since the stored MD5 covers only the plaintext.
	data.resize(int64_t(length));

	unsigned char hash[16];
	ERR_FAIL_COND_V(CryptoCore::md5(data.ptr(), int(data.size()), hash) != OK, ERR_BUG);

	ERR_FAIL_COND_V_MSG(memcmp(hash, md5d, 16) != 0, ERR_FILE_CORRUPT, "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.");

	// Set last, so a failure at an earlier step leaves the object closed even if data is already
	// filled.
	file = p_base;
	return OK;
}

Error FileAccessEncrypted::open_internal(const String &p_path, int p_mode_flags) {
	(void)p_path;
	(void)p_mode_flags;
	return ERR_UNAVAILABLE;
}

bool FileAccessEncrypted::is_open() const {
	return file.is_valid();
}

void FileAccessEncrypted::seek(uint64_t p_position) {
	// Clamping keeps pos within data.size(), which get_buffer relies on when it subtracts the two
	// as unsigned values.
	pos = MIN(p_position, uint64_t(data.size()));
	eof = false;
}

void FileAccessEncrypted::seek_end(int64_t p_position) {
	const int64_t target = data.size() + p_position;
	seek(target < 0 ? 0 : uint64_t(target));
}

uint64_t FileAccessEncrypted::get_position() const {
	return pos;
}

uint64_t FileAccessEncrypted::get_length() const {
	return uint64_t(data.size());
}

bool FileAccessEncrypted::eof_reached() const {
	return eof;
}

uint64_t FileAccessEncrypted::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, 0);
	ERR_FAIL_COND_V_MSG(file.is_null(), 0, "File has not been opened in read mode.");
	if (p_length == 0) {
		return 0;
	}
	const uint64_t left = uint64_t(data.size()) - pos;
	const uint64_t to_copy = MIN(p_length, left);
	if (to_copy > 0) {
		memcpy(p_dst, data.ptr() + pos, size_t(to_copy));
	}
	pos += to_copy;
	// Only a short read sets eof. With 10 bytes, reading exactly 10 leaves it clear, and the next
	// read of 1 returns 0 and sets it.
	if (to_copy < p_length) {
		eof = true;
	}
	return to_copy;
}

Error FileAccessEncrypted::get_error() const {
	return eof ? ERR_FILE_EOF : OK;
}

Error FileAccessEncrypted::resize(int64_t p_length) {
	(void)p_length;
	return ERR_UNAVAILABLE;
}

bool FileAccessEncrypted::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	(void)p_src;
	(void)p_length;
	return false;
}

bool FileAccessEncrypted::file_exists(const String &p_name) {
	(void)p_name;
	return false;
}

void FileAccessEncrypted::close() {
	// Releasing the base file also lets open_and_parse be called again, as it refuses while this
	// Ref is valid.
	file.unref();
	data.clear();
	pos = 0;
	eof = false;
}
