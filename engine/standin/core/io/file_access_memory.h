/*
 * Gives code that expects a FileAccess a way to read bytes already in memory. Call open_custom
 * first; the inherited seeks and reads then work on that block without copying it as a whole.
 */
#pragma once

// Stand-in for the engine's FileAccessMemory: a read-only view of a caller's
// buffer, which must outlive the file.

#include "core/io/file_access.h"

class FileAccessMemory : public FileAccess {
	// Borrowed, not owned: close() forgets the pointer and frees nothing.
	const uint8_t *data = nullptr;
	uint64_t length = 0;
	// Stays between 0 and length; mutable so that the const get_buffer can advance it.
	mutable uint64_t pos = 0;
	mutable bool eof = false;

public:
	Error open_custom(const uint8_t *p_data, uint64_t p_len);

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
