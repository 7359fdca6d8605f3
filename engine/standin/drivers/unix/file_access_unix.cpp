/*
 * Opens, resizes and looks up files by UTF-8 path through POSIX calls, leaving reads and seeks to
 * the base class.
 */
#include "drivers/unix/file_access_unix.h"

#include "core/error/error_macros.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

Error FileAccessUnix::open_internal(const String &p_path, int p_mode_flags) {
	close();
	path = p_path;

	const char *mode = stdio_mode(p_mode_flags);
	if (!mode) {
		return ERR_INVALID_PARAMETER;
	}

	const CharString path_utf8 = p_path.utf8();
	struct stat st = {};
	// fopen may accept a directory for reading, so directories are turned away first. If stat
	// fails, fopen gets to decide and sets errno for adopt().
	if (stat(path_utf8.get_data(), &st) == 0 && S_ISDIR(st.st_mode)) {
		return ERR_FILE_CANT_OPEN;
	}
	return adopt(fopen(path_utf8.get_data(), mode));
}

Error FileAccessUnix::resize(int64_t p_length) {
	ERR_FAIL_COND_V_MSG(!f, FAILED, "File must be opened before use.");
	return ftruncate(fileno(f), off_t(p_length)) == 0 ? OK : FAILED;
}

bool FileAccessUnix::file_exists(const String &p_path) {
	struct stat st = {};
	return stat(p_path.utf8().get_data(), &st) == 0 && !S_ISDIR(st.st_mode);
}
