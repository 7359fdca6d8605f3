/*
 * Sets the interface that concrete file types implement, with get_8 to get_64 assembled from
 * whatever the virtual get_buffer delivers. open() picks the concrete type and returns a null Ref
 * on failure, so callers test the Ref before using it.
 */
#pragma once

// Stand-in for the engine's FileAccess: the abstract file interface, the
// little-endian readers and open(), which asks the pack registry first.

#include "core/error/error_list.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"

class FileAccess : public RefCounted {
public:
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
		// Meant for open() alone, which masks it off before open_internal. A mode with the WRITE
		// bit set, 7 included, bypasses the packs as well.
		SKIP_PACK = 16,
	};

	bool big_endian = false;

	virtual Error open_internal(const String &p_path, int p_mode_flags) = 0;
	virtual bool is_open() const = 0;
	virtual String get_path() const { return String(); }

	virtual void seek(uint64_t p_position) = 0;
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_position() const = 0;
	virtual uint64_t get_length() const = 0;
	virtual bool eof_reached() const = 0;

	// May deliver less than asked. The integer readers start from zeroed bytes, so with only 01 02
	// left, get_32 returns 0x0201 in little-endian order.
	virtual uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const = 0;
	uint8_t get_8() const;
	uint16_t get_16() const;
	uint32_t get_32() const;
	uint64_t get_64() const;

	virtual Error get_error() const = 0;
	virtual Error resize(int64_t p_length) = 0;
	virtual void flush() = 0;
	virtual bool store_buffer(const uint8_t *p_src, uint64_t p_length) = 0;
	virtual bool file_exists(const String &p_name) = 0;
	virtual void close() = 0;

	static Ref<FileAccess> create_for_path(const String &p_path);
	static Ref<FileAccess> open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	static bool exists(const String &p_name);

	virtual ~FileAccess() = default;
};
