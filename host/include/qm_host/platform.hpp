// What the stand-in engine needs from the operating system, for Linux and
// Windows: loading and unloading the library, a scratch file for captured
// output, and the driver's standard streams.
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

} // namespace qm::host
