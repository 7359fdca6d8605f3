// What the stand-in engine needs from the operating system, for Linux and
// Windows: loading and unloading the library, a scratch file for captured
// output, and the driver's standard streams and own location.
#pragma once

#include <cstdio>
#include <string>

namespace qm::host {

// Opens a shared library (dlopen, or the Windows loader); null on failure,
// with the system's reason in r_reason.
void *open_library(const std::string &p_path, std::string &r_reason);
void *find_library_symbol(void *p_library, const char *p_name);
void close_library(void *p_library);
// True while the library at this path is still mapped into the process.
bool library_still_loaded(const std::string &p_path);

// A temporary file opened for reading and writing in binary mode, removed
// when it is closed; null when none can be made.
std::FILE *open_scratch_file();

// Makes standard input and output carry bytes unchanged (Windows would turn
// "\n" into "\r\n" and stop reading at a 0x1A byte).
void use_binary_standard_streams();
bool standard_input_is_terminal();

// The running program's own file, as a full UTF-8 path (symbolic links
// resolved on Linux); empty when the system does not tell.
std::string executable_path();
// True when the UTF-8 path names a file that exists (not a directory).
bool is_file(const std::string &p_path);

// The separator the system writes between a path's parts, and every
// character it reads as one.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr const char *kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char *kPathSeparators = "/";
#endif

} // namespace qm::host
