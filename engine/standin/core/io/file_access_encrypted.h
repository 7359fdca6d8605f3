/*
 * Declares a file whose content comes from open_and_parse rather than from a path, so
 * open_internal just reports ERR_UNAVAILABLE. After a successful open, the plaintext buffer and
 * its cursor answer the reads, seeks and length queries.
 */
#pragma once

// Stand-in for the engine's FileAccessEncrypted, read side: an AES-256-CFB
// stream with MD5, length and IV in front, decrypted whole when opened.

#include "core/io/file_access.h"
#include "core/templates/vector.h"

#define ENCRYPTED_HEADER_MAGIC 0x43454447

class FileAccessEncrypted : public FileAccess {
public:
	enum Mode : int32_t {
		MODE_READ,
		// open_and_parse rejects every mode except MODE_READ.
		MODE_WRITE_AES256,
		MODE_MAX
	};

private:
	Vector<uint8_t> key;
	// Keeps the base file referenced while open; null means closed.
	Ref<FileAccess> file;
	// Where the ciphertext starts in the base file, used to check that the block fits.
	uint64_t base = 0;
	uint64_t length = 0;
	Vector<uint8_t> data;
	// Mutable because get_buffer is const yet advances the cursor and sets eof.
	mutable uint64_t pos = 0;
	mutable bool eof = false;

public:
	Error open_and_parse(Ref<FileAccess> p_base, const Vector<uint8_t> &p_key, Mode p_mode, bool p_with_magic = true, const Vector<uint8_t> &p_iv = Vector<uint8_t>());

	virtual Error open_internal(const String &p_path, int p_mode_flags) override;
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_length() const override;
	virtual bool eof_reached() const override;

	virtual uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;

	virtual Error get_error() const override;
	virtual Error resize(int64_t p_length) override;
	virtual void flush() override {}
	virtual bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	virtual bool file_exists(const String &p_name) override;
	virtual void close() override;
};
