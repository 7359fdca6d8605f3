/*
 * Loads shared libraries and answers questions about files, standard input and the program's own
 * path through POSIX calls and Linux's /proc.
 */
#include "qm_host/platform.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace qm::host {

void *open_library(const std::string &p_path, std::string &r_reason) {
	// RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first
	// call.
	void *library = dlopen(p_path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr) {
		const char *reason = dlerror();
		r_reason = reason ? reason : "unknown error";
	}
	return library;
}

void *find_library_symbol(void *p_library, const char *p_name) {
	return dlsym(p_library, p_name);
}

void close_library(void *p_library) {
	dlclose(p_library);
}

bool library_still_loaded(const std::string &p_path) {
	void *still = dlopen(p_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
	if (still == nullptr) {
		return false;
	}
	// RTLD_NOLOAD loads nothing, but a handle it returns adds a reference, which has to be given
	// back or the check itself would keep the library loaded.
	dlclose(still);
	return true;
}

std::FILE *open_scratch_file() {
	return std::tmpfile();
}

void use_binary_standard_streams() {}

bool standard_input_is_terminal() {
	return isatty(STDIN_FILENO) != 0;
}

std::string executable_path() {
	std::vector<char> buffer(256);
	for (;;) {
		const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
		if (length < 0) {
			return {};
		}
		// readlink cuts a long path without saying so, so a full buffer counts as cut: 256 bytes
		// in a buffer of 256 means another try with 512.
		if (static_cast<size_t>(length) < buffer.size()) {
			return std::string(buffer.data(), static_cast<size_t>(length));
		}
		buffer.resize(buffer.size() * 2);
	}
}

bool is_file(const std::string &p_path) {
	struct stat info;
	return stat(p_path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace qm::host
