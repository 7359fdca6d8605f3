#include "drivers/windows/file_access_windows.h"

#include "core/error/error_macros.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <climits>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

// Paths reach the Windows API in full, with backslashes and the "\\?\"
// prefix that lifts the length limit: a relative path is taken from the
// current directory, and "/" and "\" both separate.
String FileAccessWindows::fix_path(const String &p_path) const {
	String r_path = p_path.replace("\\", "/");

	if (r_path.is_relative_path()) {
		Char16String current_dir;
		current_dir.resize(int(GetCurrentDirectoryW(0, nullptr)) + 1);
		GetCurrentDirectoryW(DWORD(current_dir.size()), (LPWSTR)current_dir.ptrw());
		r_path = String::utf16(current_dir.get_data()).trim_prefix("\\\\?\\").replace("\\", "/").path_join(r_path);
	}
	r_path = r_path.simplify_path();
	r_path = r_path.replace("/", "\\");
	if (!r_path.is_network_share_path() && !r_path.begins_with("\\\\?\\")) {
		r_path = "\\\\?\\" + r_path;
	}
	return r_path;
}

void FileAccessWindows::check_errors() const {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	if (feof(f)) {
		last_error = ERR_FILE_EOF;
	}
}

Error FileAccessWindows::open_internal(const String &p_path, int p_mode_flags) {
	close();
	path_src = p_path;
	path = fix_path(p_path);

	const wchar_t *mode_string;
	if (p_mode_flags == READ) {
		mode_string = L"rb";
	} else if (p_mode_flags == WRITE) {
		mode_string = L"wb";
	} else if (p_mode_flags == READ_WRITE) {
		mode_string = L"rb+";
	} else if (p_mode_flags == WRITE_READ) {
		mode_string = L"wb+";
	} else {
		return ERR_INVALID_PARAMETER;
	}

	const Char16String path_utf16 = path.utf16();
	struct _stat st = {};
	if (_wstat((LPCWSTR)path_utf16.get_data(), &st) == 0 && !(st.st_mode & _S_IFREG)) {
		return ERR_FILE_CANT_OPEN;
	}

	f = _wfsopen((LPCWSTR)path_utf16.get_data(), mode_string, _SH_DENYNO);
	if (!f) {
		switch (errno) {
			case ENOENT:
				last_error = ERR_FILE_NOT_FOUND;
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

bool FileAccessWindows::is_open() const {
	return f != nullptr;
}

void FileAccessWindows::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	last_error = OK;
	seek_failed = p_position > uint64_t(LLONG_MAX) || _fseeki64(f, int64_t(p_position), SEEK_SET) != 0;
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
	}
}

void FileAccessWindows::seek_end(int64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	last_error = OK;
	seek_failed = _fseeki64(f, p_position, SEEK_END) != 0;
	if (seek_failed) {
		last_error = ERR_FILE_EOF;
	}
}

uint64_t FileAccessWindows::get_position() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	const int64_t position = _ftelli64(f);
	if (position < 0) {
		check_errors();
		return 0;
	}
	return uint64_t(position);
}

uint64_t FileAccessWindows::get_length() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	struct _stat64 st = {};
	if (_fstat64(_fileno(f), &st) != 0) {
		return 0;
	}
	return uint64_t(st.st_size);
}

bool FileAccessWindows::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint64_t FileAccessWindows::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, 0);
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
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

Error FileAccessWindows::get_error() const {
	return last_error;
}

Error FileAccessWindows::resize(int64_t p_length) {
	ERR_FAIL_COND_V_MSG(!f, FAILED, "File must be opened before use.");
	switch (_chsize_s(_fileno(f), p_length)) {
		case 0:
			return OK;
		case EACCES:
		case EBADF:
			return ERR_FILE_CANT_OPEN;
		case ENOSPC:
			return ERR_OUT_OF_MEMORY;
		case EINVAL:
			return ERR_INVALID_PARAMETER;
		default:
			return FAILED;
	}
}

void FileAccessWindows::flush() {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	fflush(f);
}

bool FileAccessWindows::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	ERR_FAIL_COND_V_MSG(!f, false, "File must be opened before use.");
	ERR_FAIL_COND_V(!p_src && p_length > 0, false);
	return fwrite(p_src, 1, size_t(p_length), f) == p_length;
}

bool FileAccessWindows::file_exists(const String &p_name) {
	FILE *g = _wfsopen((LPCWSTR)fix_path(p_name).utf16().get_data(), L"rb", _SH_DENYNO);
	if (!g) {
		return false;
	}
	fclose(g);
	return true;
}

void FileAccessWindows::close() {
	if (f) {
		fclose(f);
		f = nullptr;
	}
}

FileAccessWindows::~FileAccessWindows() {
	close();
}
