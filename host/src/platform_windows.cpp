/*
 * Gives the host its library loading, scratch file, standard stream and path functions on Windows.
 * Paths are UTF-8 outside and UTF-16 at the system calls: windows_path converts on the way in,
 * utf8_path on the way out. Failures to load are turned into text by system_message.
 */
#include "qm_host/platform.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace qm::host {
namespace {

// A UTF-8 path as the loader takes it: UTF-16, with backslashes.
std::wstring windows_path(const std::string &p_utf8) {
	// The first call only measures and the second converts. The length is passed explicitly, so
	// the count includes no terminator and an empty path gives an empty result.
	const int count = MultiByteToWideChar(CP_UTF8, 0, p_utf8.data(), static_cast<int>(p_utf8.size()), nullptr, 0);
	std::wstring out(static_cast<size_t>(count), L'\0');
	MultiByteToWideChar(CP_UTF8, 0, p_utf8.data(), static_cast<int>(p_utf8.size()), out.data(), count);
	for (wchar_t &c : out) {
		if (c == L'/') {
			c = L'\\';
		}
	}
	return out;
}

std::string utf8_path(const std::wstring &p_wide) {
	const int count = WideCharToMultiByte(CP_UTF8, 0, p_wide.data(), static_cast<int>(p_wide.size()), nullptr, 0, nullptr, nullptr);
	std::string out(static_cast<size_t>(count), '\0');
	WideCharToMultiByte(CP_UTF8, 0, p_wide.data(), static_cast<int>(p_wide.size()), out.data(), count, nullptr, nullptr);
	return out;
}

std::string system_message(DWORD p_code) {
	char *text = nullptr;
	// The system allocates the text, hence the LocalFree once it is copied. Inserts are ignored
	// because there are no arguments to fill them with.
	const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, p_code, 0,
			reinterpret_cast<char *>(&text), 0, nullptr);
	std::string out = length ? std::string(text, length) : "error " + std::to_string(p_code);
	LocalFree(text);
	// System messages end in a line break, which would split the reason when it is printed.
	while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
		out.pop_back();
	}
	return out;
}

} // namespace

void *open_library(const std::string &p_path, std::string &r_reason) {
	HMODULE library = LoadLibraryW(windows_path(p_path).c_str());
	if (library == nullptr) {
		r_reason = system_message(GetLastError());
	}
	return reinterpret_cast<void *>(library);
}

void *find_library_symbol(void *p_library, const char *p_name) {
	return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(p_library), p_name));
}

void close_library(void *p_library) {
	FreeLibrary(static_cast<HMODULE>(p_library));
}

bool library_still_loaded(const std::string &p_path) {
	HMODULE module = nullptr;
	// The flag leaves the library's reference count alone, so there is no handle to give back.
	return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, windows_path(p_path).c_str(), &module) != 0;
}

std::FILE *open_scratch_file() {
	// The C runtime's tmpfile() writes to the root of the drive, which a
	// user may not write to: the user's temporary folder is used instead.
	wchar_t folder[MAX_PATH + 1];
	wchar_t name[MAX_PATH + 1];
	// With 0 as its number, GetTempFileNameW picks an unused name and creates the file, which is
	// then reopened below.
	if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"qmh", 0, name) == 0) {
		return nullptr;
	}
	// "D": the file is deleted when it is closed.
	return _wfopen(name, L"w+bD");
}

void use_binary_standard_streams() {
	// In text mode the C runtime would turn "\r\n" into "\n" on input and the reverse on output,
	// and take a Ctrl-Z in the input for its end.
	_setmode(_fileno(stdin), _O_BINARY);
	_setmode(_fileno(stdout), _O_BINARY);
}

bool standard_input_is_terminal() {
	return _isatty(_fileno(stdin)) != 0;
}

std::string executable_path() {
	std::wstring buffer(MAX_PATH, L'\0');
	for (;;) {
		const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
		if (length == 0) {
			return {};
		}
		// A cut path returns the buffer's full size, while a whole one returns its length without
		// the terminator, which is always smaller. So 260 from a buffer of 260 means another try
		// with 520.
		if (length < buffer.size()) {
			buffer.resize(length);
			return utf8_path(buffer);
		}
		// Cut short: the path is longer than the buffer.
		buffer.resize(buffer.size() * 2);
	}
}

bool is_file(const std::string &p_path) {
	const DWORD attributes = GetFileAttributesW(windows_path(p_path).c_str());
	// A path that cannot be looked up gives the invalid value, so it counts as no file.
	return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace qm::host
