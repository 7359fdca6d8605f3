#pragma once

// Stand-in only: what the engine's platform file accesses (FileAccessUnix,
// FileAccessWindows) do alike over a C library FILE. Each platform class
// opens the file its own way and hands the FILE over; reading, seeking and
// the error state are the same for both.

#include "core/io/file_access.h"

#include <cstdio>

class FileAccessStdio : public FileAccess {
protected:
	FILE *f = nullptr;
	mutable Error last_error = OK;
	// A seek the C library refused leaves the position undefined; reads then
	// see the end of the file instead of bytes from the old position.
	bool seek_failed = false;

	// The C library's mode for the engine's mode flags ("rb", "wb", "rb+",
	// "wb+"; always binary), or null for flags the engine does not have.
	static const char *stdio_mode(int p_mode_flags);
	// Takes an opened FILE, or maps the C library's errno when it is null.
	Error adopt(FILE *p_file);

public:
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_length() const override;
	virtual bool eof_reached() const override;

	virtual uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;

	virtual Error get_error() const override;
	virtual void flush() override;
	virtual bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	virtual void close() override;

	virtual ~FileAccessStdio() override;
};
