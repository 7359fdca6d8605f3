/*
 * Turns each path into the full wide form before opening or looking up a file, then leaves reads
 * and seeks to the base class.
 */
#include "drivers/windows/file_access_windows.h"

#include "core/error/error_macros.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstdio>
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
		// Any prefix comes off so that joining works on plain forward slashes: in C:\game,
		// data/a.pck becomes C:/game/data/a.pck here and leaves as \\?\C:\game\data\a.pck.
		r_path = String::utf16(current_dir.get_data()).trim_prefix("\\\\?\\").replace("\\", "/").path_join(r_path);
	}
	r_path = r_path.simplify_path();
	r_path = r_path.replace("/", "\\");
	if (!r_path.is_network_share_path() && !r_path.begins_with("\\\\?\\")) {
		r_path = "\\\\?\\" + r_path;
	}
	return r_path;
}

Error FileAccessWindows::open_internal(const String &p_path, int p_mode_flags) {
	close();
	path_src = p_path;
	path = fix_path(p_path);

	const char *mode = stdio_mode(p_mode_flags);
	if (!mode) {
		return ERR_INVALID_PARAMETER;
	}
	// The mode is plain ASCII.
	wchar_t mode_string[4] = {};
	// The longest mode has three characters, and the zeroed fourth element ends the string.
	for (int i = 0; mode[i]; i++) {
		mode_string[i] = wchar_t(mode[i]);
	}

	const Char16String path_utf16 = path.utf16();
	struct _stat st = {};
	if (_wstat((LPCWSTR)path_utf16.get_data(), &st) == 0 && !(st.st_mode & _S_IFREG)) {
		return ERR_FILE_CANT_OPEN;
	}

	// _SH_DENYNO lets other handles read and write the file while this one is open.
	return adopt(_wfsopen((LPCWSTR)path_utf16.get_data(), mode_string, _SH_DENYNO));
}

Error FileAccessWindows::resize(int64_t p_length) {
	ERR_FAIL_COND_V_MSG(!f, FAILED, "File must be opened before use.");
	// _chsize_s returns the error code itself, so the switch does not look at errno.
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

bool FileAccessWindows::file_exists(const String &p_name) {
	// Existence is tested by opening for reading, so a file that cannot be opened counts as
	// absent.
	FILE *g = _wfsopen((LPCWSTR)fix_path(p_name).utf16().get_data(), L"rb", _SH_DENYNO);
	if (!g) {
		return false;
	}
	fclose(g);
	return true;
}
