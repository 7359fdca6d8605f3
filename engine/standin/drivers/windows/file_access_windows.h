#pragma once

// Stand-in for the engine's file access over Windows' files: wide-character
// paths, binary mode.

#include "core/io/file_access.h"

#include <cstdio>

class FileAccessWindows : public FileAccess {
	FILE *f = nullptr;
	String path; // as the Windows API is given it
	String path_src; // as the caller gave it
	mutable Error last_error = OK;
	// A seek the C library refused leaves the position undefined; reads then
	// see the end of the file instead of bytes from the old position.
	bool seek_failed = false;

	String fix_path(const String &p_path) const;
	void check_errors() const;

public:
	virtual Error open_internal(const String &p_path, int p_mode_flags) override;
	virtual bool is_open() const override;
	virtual String get_path() const override { return path_src; }

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_length() const override;
	virtual bool eof_reached() const override;

	virtual uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;

	virtual Error get_error() const override;
	virtual Error resize(int64_t p_length) override;
	virtual void flush() override;
	virtual bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	virtual bool file_exists(const String &p_path) override;
	virtual void close() override;

	FileAccessWindows() = default;
	virtual ~FileAccessWindows() override;
};
