/*
 * Reads, writes and positions a C FILE that a derived class opens and hands to adopt(). The calls
 * share last_error and seek_failed: a seek sets or clears both, and a read checks seek_failed
 * first and records why it came up short. After close() the calls that need the file fail through
 * the error macros until adopt() takes another one.
 */
#include "drivers/stdio/file_access_stdio.h"

#include "core/error/error_macros.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>

// 64-bit positions and lengths: the C library's spellings differ by platform.
#ifdef _WIN32
static int seek_64(FILE *p_file, int64_t p_offset, int p_whence) {
	return _fseeki64(p_file, p_offset, p_whence);
}
static int64_t tell_64(FILE *p_file) {
	return _ftelli64(p_file);
}
static bool length_64(FILE *p_file, uint64_t &r_length) {
	struct _stat64 st = {};
	if (_fstat64(_fileno(p_file), &st) != 0) {
		return false;
	}
	r_length = uint64_t(st.st_size);
	return true;
}
#else
static int seek_64(FILE *p_file, int64_t p_offset, int p_whence) {
	return fseeko(p_file, off_t(p_offset), p_whence);
}
static int64_t tell_64(FILE *p_file) {
	return int64_t(ftello(p_file));
}
static bool length_64(FILE *p_file, uint64_t &r_length) {
	struct stat st = {};
	if (fstat(fileno(p_file), &st) != 0) {
		return false;
	}
	r_length = uint64_t(st.st_size);
	return true;
}
#endif

const char *FileAccessStdio::stdio_mode(int p_mode_flags) {
	switch (p_mode_flags) {
		case READ:
			return "rb";
		case WRITE:
			return "wb";
		case READ_WRITE:
			return "rb+";
		case WRITE_READ:
			return "wb+";
		default:
			return nullptr;
	}
}

Error FileAccessStdio::adopt(FILE *p_file) {
	f = p_file;
	if (!f) {
		// errno must still be the one left by the failed open, so nothing that could change it may
		// run between that open and this switch.
		switch (errno) {
			case ENOENT:
				last_error = ERR_FILE_NOT_FOUND;
				break;
#ifndef _WIN32
			// The engine's Windows file access reports a refused file as one
			// it cannot open.
			case EACCES:
				last_error = ERR_FILE_NO_PERMISSION;
				break;
#endif
			default:
				last_error = ERR_FILE_CANT_OPEN;
		}
		return last_error;
	}
	last_error = OK;
	seek_failed = false;
	return OK;
}

bool FileAccessStdio::is_open() const {
	return f != nullptr;
}

void FileAccessStdio::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	last_error = OK;
	// A position above LLONG_MAX would not fit the signed offset, so it is refused before the C
	// library is asked.
	seek_failed = p_position > uint64_t(LLONG_MAX) || seek_64(f, int64_t(p_position), SEEK_SET) != 0;
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
	}
}

void FileAccessStdio::seek_end(int64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	last_error = OK;
	seek_failed = seek_64(f, p_position, SEEK_END) != 0;
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
	}
}

uint64_t FileAccessStdio::get_position() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	const int64_t position = tell_64(f);
	return position < 0 ? 0 : uint64_t(position);
}

uint64_t FileAccessStdio::get_length() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	uint64_t length = 0;
	return length_64(f, length) ? length : 0;
}

// Turns true after a short read or a failed seek, not on merely arriving at the end: reading
// exactly 10 bytes of a 10-byte file leaves it false.
bool FileAccessStdio::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint64_t FileAccessStdio::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	ERR_FAIL_COND_V(!p_dst && p_length > 0, 0);
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
		return 0;
	}
	const uint64_t read = fread(p_dst, 1, size_t(p_length), f);
	if (read < p_length) {
		// A short read is the end of the file only if the stream says so, otherwise a read error.
		// Asking for 8 bytes with 3 left returns 3 and sets ERR_FILE_EOF.
		last_error = feof(f) ? ERR_FILE_EOF : ERR_FILE_CANT_READ;
	}
	return read;
}

Error FileAccessStdio::get_error() const {
	return last_error;
}

void FileAccessStdio::flush() {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	fflush(f);
}

bool FileAccessStdio::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	ERR_FAIL_COND_V_MSG(!f, false, "File must be opened before use.");
	ERR_FAIL_COND_V(!p_src && p_length > 0, false);
	return fwrite(p_src, 1, size_t(p_length), f) == p_length;
}

void FileAccessStdio::close() {
	// Clearing f makes a second call do nothing, as when the destructor follows an explicit
	// close().
	if (f) {
		fclose(f);
		f = nullptr;
	}
}

FileAccessStdio::~FileAccessStdio() {
	close();
}
