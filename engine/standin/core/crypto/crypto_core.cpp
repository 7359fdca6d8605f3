/*
 * Forwards hashing and AES work to mbedTLS and turns its result codes, where zero means success,
 * into Error values. Each context object allocates and initialises one mbedTLS context in its
 * constructor and frees it in its destructor. Hashes can be fed in pieces through a context or
 * computed in one call by the static functions.
 */
#include "core/crypto/crypto_core.h"

#include <mbedtls/aes.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>

CryptoCore::MD5Context::MD5Context() {
	ctx = new mbedtls_md5_context;
	mbedtls_md5_init(static_cast<mbedtls_md5_context *>(ctx));
}

CryptoCore::MD5Context::~MD5Context() {
	// The mbedTLS free call clears the contents but not the block itself, so it must come before
	// delete.
	mbedtls_md5_free(static_cast<mbedtls_md5_context *>(ctx));
	delete static_cast<mbedtls_md5_context *>(ctx);
}

Error CryptoCore::MD5Context::start() {
	return mbedtls_md5_starts_ret(static_cast<mbedtls_md5_context *>(ctx)) ? FAILED : OK;
}

Error CryptoCore::MD5Context::update(const uint8_t *p_src, size_t p_len) {
	return mbedtls_md5_update_ret(static_cast<mbedtls_md5_context *>(ctx), p_src, p_len) ? FAILED : OK;
}

Error CryptoCore::MD5Context::finish(unsigned char r_hash[16]) {
	return mbedtls_md5_finish_ret(static_cast<mbedtls_md5_context *>(ctx), r_hash) ? FAILED : OK;
}

CryptoCore::SHA256Context::SHA256Context() {
	ctx = new mbedtls_sha256_context;
	mbedtls_sha256_init(static_cast<mbedtls_sha256_context *>(ctx));
}

CryptoCore::SHA256Context::~SHA256Context() {
	mbedtls_sha256_free(static_cast<mbedtls_sha256_context *>(ctx));
	delete static_cast<mbedtls_sha256_context *>(ctx);
}

Error CryptoCore::SHA256Context::start() {
	// The last argument selects the variant: 0 gives SHA-256, 1 would give SHA-224.
	return mbedtls_sha256_starts_ret(static_cast<mbedtls_sha256_context *>(ctx), 0) ? FAILED : OK;
}

Error CryptoCore::SHA256Context::update(const uint8_t *p_src, size_t p_len) {
	return mbedtls_sha256_update_ret(static_cast<mbedtls_sha256_context *>(ctx), p_src, p_len) ? FAILED : OK;
}

Error CryptoCore::SHA256Context::finish(unsigned char r_hash[32]) {
	return mbedtls_sha256_finish_ret(static_cast<mbedtls_sha256_context *>(ctx), r_hash) ? FAILED : OK;
}

CryptoCore::AESContext::AESContext() {
	ctx = new mbedtls_aes_context;
	mbedtls_aes_init(static_cast<mbedtls_aes_context *>(ctx));
}

CryptoCore::AESContext::~AESContext() {
	mbedtls_aes_free(static_cast<mbedtls_aes_context *>(ctx));
	delete static_cast<mbedtls_aes_context *>(ctx);
}

// The length is in bits, not bytes: a 32-byte key is 256. mbedTLS accepts 128, 192 and 256 and
// refuses other lengths, which gives ERR_INVALID_PARAMETER.
Error CryptoCore::AESContext::set_encode_key(const uint8_t *p_key, size_t p_bits) {
	return mbedtls_aes_setkey_enc(static_cast<mbedtls_aes_context *>(ctx), p_key, unsigned(p_bits)) ? ERR_INVALID_PARAMETER : OK;
}

Error CryptoCore::AESContext::set_decode_key(const uint8_t *p_key, size_t p_bits) {
	return mbedtls_aes_setkey_dec(static_cast<mbedtls_aes_context *>(ctx), p_key, unsigned(p_bits)) ? ERR_INVALID_PARAMETER : OK;
}

Error CryptoCore::AESContext::encrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *r_dst) {
	// The offset restarts at 0 on each call, while p_iv is updated in place. A stream can be split
	// over calls only at multiples of 16 bytes: after 20 bytes the offset is 4, and that is
	// dropped here.
	size_t iv_off = 0;
	return mbedtls_aes_crypt_cfb128(static_cast<mbedtls_aes_context *>(ctx), MBEDTLS_AES_ENCRYPT, p_length, &iv_off, p_iv, p_src, r_dst) ? FAILED : OK;
}

// CFB runs the block cipher forwards in both directions, so decryption also needs the key set
// through set_encode_key, not set_decode_key.
Error CryptoCore::AESContext::decrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *r_dst) {
	size_t iv_off = 0;
	return mbedtls_aes_crypt_cfb128(static_cast<mbedtls_aes_context *>(ctx), MBEDTLS_AES_DECRYPT, p_length, &iv_off, p_iv, p_src, r_dst) ? FAILED : OK;
}

// p_src_len must not be negative, since the cast to size_t would turn it into a huge length.
Error CryptoCore::md5(const uint8_t *p_src, int p_src_len, unsigned char r_hash[16]) {
	return mbedtls_md5_ret(p_src, size_t(p_src_len), r_hash) ? FAILED : OK;
}

Error CryptoCore::sha256(const uint8_t *p_src, int p_src_len, unsigned char r_hash[32]) {
	return mbedtls_sha256_ret(p_src, size_t(p_src_len), r_hash, 0) ? FAILED : OK;
}
