/*
 * Reads from a caller's memory block through a cursor, copying bytes out on request. open_custom
 * installs the block and resets the cursor; opening by path, resizing and storing are refused.
 */
#include "core/io/file_access_memory.h"

#include "core/error/error_macros.h"

Error FileAccessMemory::open_custom(const uint8_t *p_data, uint64_t p_len) {
	// A null pointer is accepted only with a length of 0, which makes an empty file.
	ERR_FAIL_COND_V(!p_data && p_len > 0, ERR_INVALID_PARAMETER);
	data = p_data;
	length = p_len;
	pos = 0;
	eof = false;
	return OK;
}

Error FileAccessMemory::open_internal(const String &p_path, int p_mode_flags) {
	(void)p_path;
	(void)p_mode_flags;
	return ERR_UNAVAILABLE;
}

bool FileAccessMemory::is_open() const {
	return data != nullptr || length == 0;
}

void FileAccessMemory::seek(uint64_t p_position) {
	// Stopping at length keeps the unsigned length - pos in get_buffer from wrapping.
	pos = MIN(p_position, length);
	eof = false;
}

void FileAccessMemory::seek_end(int64_t p_position) {
	const int64_t target = int64_t(length) + p_position;
	seek(target < 0 ? 0 : uint64_t(target));
}

uint64_t FileAccessMemory::get_position() const {
	return pos;
}

uint64_t FileAccessMemory::get_length() const {
	return length;
}

bool FileAccessMemory::eof_reached() const {
	return eof;
}

uint64_t FileAccessMemory::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, 0);
	const uint64_t left = length - pos;
	const uint64_t read = MIN(p_length, left);
	// Asking for 8 bytes with 3 left copies 3 and sets eof. Reading exactly to the end leaves it
	// clear until the next non-empty read.
	if (read < p_length) {
		eof = true;
	}
	if (read > 0) {
		memcpy(p_dst, data + pos, size_t(read));
	}
	pos += read;
	return read;
}

Error FileAccessMemory::get_error() const {
	return eof ? ERR_FILE_EOF : OK;
}

Error FileAccessMemory::resize(int64_t p_length) {
	(void)p_length;
	return ERR_UNAVAILABLE;
}

bool FileAccessMemory::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	(void)p_src;
	(void)p_length;
	return false;
}

bool FileAccessMemory::file_exists(const String &p_name) {
	(void)p_name;
	return false;
}

void FileAccessMemory::close() {
	data = nullptr;
	length = 0;
	pos = 0;
}
