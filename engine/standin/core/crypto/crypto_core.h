/*
 * Declares incremental MD5 and SHA-256, AES in CFB mode, and one-call hashes. A hash context is
 * used in the order start, update as often as needed, finish. An AES context needs a key before it
 * processes data. Results come back as Error, so a caller that ignores them does not learn of a
 * failure.
 */
#pragma once

// Stand-in for the engine's CryptoCore, backed by mbedTLS as the engine's is.

#include "core/error/error_list.h"
#include "core/typedefs.h"

class CryptoCore {
public:
	class MD5Context {
		// Untyped, so that includers need no mbedTLS headers.
		void *ctx = nullptr;

	public:
		MD5Context();
		~MD5Context();
		// The object owns ctx through a raw pointer; a copy would free it twice.
		MD5Context(const MD5Context &) = delete;
		MD5Context &operator=(const MD5Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(unsigned char r_hash[16]);
	};

	class SHA256Context {
		void *ctx = nullptr;

	public:
		SHA256Context();
		~SHA256Context();
		SHA256Context(const SHA256Context &) = delete;
		SHA256Context &operator=(const SHA256Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(unsigned char r_hash[32]);
	};

	class AESContext {
		void *ctx = nullptr;

	public:
		AESContext();
		~AESContext();
		AESContext(const AESContext &) = delete;
		AESContext &operator=(const AESContext &) = delete;

		Error set_encode_key(const uint8_t *p_key, size_t p_bits);
		Error set_decode_key(const uint8_t *p_key, size_t p_bits);
		Error encrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *r_dst);
		Error decrypt_cfb(size_t p_length, uint8_t p_iv[16], const uint8_t *p_src, uint8_t *r_dst);
	};

	static Error md5(const uint8_t *p_src, int p_src_len, unsigned char r_hash[16]);
	static Error sha256(const uint8_t *p_src, int p_src_len, unsigned char r_hash[32]);
};
