/*
 * Looks for the library at paths built from the executable's own directory and keeps the first
 * that is a file. When the build does not define both macros, or the executable's path is unknown,
 * the candidate list stays empty, which callers can tell from a search that found nothing.
 */
#include "default_library.hpp"

#include "qm_host/platform.hpp"

#include <string_view>

namespace qm::cli {
namespace {

// The directory a path is in: the path up to its last separator.
std::string parent_of(const std::string &p_path) {
	const size_t end = p_path.find_last_of(host::kPathSeparators);
	return end == std::string::npos ? std::string() : p_path.substr(0, end);
}

// p_relative ("../extension", parts separated by '/') taken from p_directory.
std::string resolve(std::string p_directory, std::string_view p_relative) {
	while (!p_relative.empty()) {
		const size_t end = p_relative.find('/');
		const std::string_view part = p_relative.substr(0, end);
		// From "/b/host", "../extension" first drops "host" to give "/b", then appends to give
		// "/b/extension".
		if (part == "..") {
			p_directory = parent_of(p_directory);
		} else if (!part.empty() && part != ".") {
			p_directory += host::kPathSeparator;
			p_directory += part;
		}
		// The npos case is handled apart because npos + 1 wraps to 0, which would repeat the last
		// part forever.
		p_relative = end == std::string_view::npos ? std::string_view() : p_relative.substr(end + 1);
	}
	return p_directory;
}

} // namespace

DefaultLibrary find_default_library() {
	DefaultLibrary found;
#if defined(QM_LIBRARY_FILE_NAME) && defined(QM_LIBRARY_BUILD_DIR)
	const std::string executable = host::executable_path();
	if (executable.empty()) {
		return found;
	}
	const std::string directory = parent_of(executable);
	const std::string name = QM_LIBRARY_FILE_NAME;
	found.candidates = {
		directory + host::kPathSeparator + name,
		resolve(directory, QM_LIBRARY_BUILD_DIR) + host::kPathSeparator + name,
	};
	for (const std::string &candidate : found.candidates) {
		if (host::is_file(candidate)) {
			found.path = candidate;
			break;
		}
	}
#endif
	return found;
}

} // namespace qm::cli
