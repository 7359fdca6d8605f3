#include "drivers/unix/file_access_unix.h"

#include "core/error/error_macros.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

Error FileAccessUnix::open_internal(const String &p_path, int p_mode_flags) {
	close();
	path = p_path;

	const char *mode;
	if (p_mode_flags == READ) {
		mode = "rb";
	} else if (p_mode_flags == WRITE) {
		mode = "wb";
	} else if (p_mode_flags == READ_WRITE) {
		mode = "rb+";
	} else if (p_mode_flags == WRITE_READ) {
		mode = "wb+";
	} else {
		return ERR_INVALID_PARAMETER;
	}

	const CharString path_utf8 = p_path.utf8();
	struct stat st = {};
	if (stat(path_utf8.get_data(), &st) == 0 && S_ISDIR(st.st_mode)) {
		return ERR_FILE_CANT_OPEN;
	}

	f = fopen(path_utf8.get_data(), mode);
	if (!f) {
		switch (errno) {
			case ENOENT:
				last_error = ERR_FILE_NOT_FOUND;
				break;
			case EACCES:
				last_error = ERR_FILE_NO_PERMISSION;
				break;
			default:
				last_error = ERR_FILE_CANT_OPEN;
		}
		return last_error;
	}
	last_error = OK;
	seek_failed = false;
	return OK;
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

void FileAccessUnix::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	last_error = OK;
	seek_failed = p_position > uint64_t(LLONG_MAX) || fseeko(f, off_t(p_position), SEEK_SET) != 0;
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	last_error = OK;
	seek_failed = fseeko(f, off_t(p_position), SEEK_END) != 0;
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
	}
}

uint64_t FileAccessUnix::get_position() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	const off_t pos = ftello(f);
	return pos < 0 ? 0 : uint64_t(pos);
}

uint64_t FileAccessUnix::get_length() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	struct stat st = {};
	if (fstat(fileno(f), &st) != 0) {
		return 0;
	}
	return uint64_t(st.st_size);
}

bool FileAccessUnix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint64_t FileAccessUnix::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	ERR_FAIL_COND_V(!p_dst && p_length > 0, 0);
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
		return 0;
	}
	const uint64_t read = fread(p_dst, 1, size_t(p_length), f);
	if (read < p_length) {
		last_error = feof(f) ? ERR_FILE_EOF : ERR_FILE_CANT_READ;
	}
	return read;
}

Error FileAccessUnix::get_error() const {
	return last_error;
}

Error FileAccessUnix::resize(int64_t p_length) {
	ERR_FAIL_COND_V_MSG(!f, FAILED, "File must be opened before use.");
	return ftruncate(fileno(f), off_t(p_length)) == 0 ? OK : FAILED;
}

void FileAccessUnix::flush() {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	fflush(f);
}

bool FileAccessUnix::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	ERR_FAIL_COND_V_MSG(!f, false, "File must be opened before use.");
	ERR_FAIL_COND_V(!p_src && p_length > 0, false);
	return fwrite(p_src, 1, size_t(p_length), f) == p_length;
}

bool FileAccessUnix::file_exists(const String &p_path) {
	struct stat st = {};
	return stat(p_path.utf8().get_data(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void FileAccessUnix::close() {
	if (f) {
		fclose(f);
		f = nullptr;
	}
}

FileAccessUnix::~FileAccessUnix() {
	close();
}
