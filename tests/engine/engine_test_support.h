#pragma once

// Shared helpers for the engine tests: text conversions, a scratch
// directory, a recorder of the engine's error and print output, and the
// process environment.

#include "core/error/error_macros.h"
#include "core/string/print_string.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qmtest {

// The engine's String of a UTF-8 text, and back.
String string_of(const std::string &utf8);
std::string std_of(const String &s);

// Paths as UTF-8 text, the engine's String encoding, on every system (a
// narrow path on Windows would otherwise be read in the ANSI code page).
std::filesystem::path path_from_utf8(const std::string &p_utf8);
std::string utf8_of(const std::filesystem::path &p_path);

// Paths are UTF-8; a name may hold subdirectories, which are made as needed.
class TempDir {
	std::filesystem::path dir;

public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	std::string path(const std::string &name) const { return utf8_of(dir / path_from_utf8(name)); }
	std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;
	// The bytes after gap zero bytes, which the file holds as a hole where
	// the file system allows it.
	std::string write_after_gap(const std::string &name, uint64_t gap, const std::vector<uint8_t> &bytes) const;
};

// A pack's path under a scratch directory, in UTF-8, with names outside
// ASCII: Latin ("é"), CJK ("数据", "包") and one character beyond the Basic
// Multilingual Plane (U+20BB7), which UTF-16 writes as a surrogate pair.
inline const std::string kNonAsciiPackPath = "donn\xC3\xA9" "es-\xE6\x95\xB0\xE6\x8D\xAE/\xE5\x8C\x85-\xF0\xA0\xAE\xB7-\xC3\xA9.pck";

// The whole content of a file opened as the engine opens it (the pack
// registry first), or nothing when it cannot be opened or read whole.
std::optional<std::string> read_through_engine(const std::string &p_path);

void set_environment(const char *p_name, const char *p_value);
void unset_environment(const char *p_name);

// Records what the engine reports while alive: for each error the text the
// logger would show (the message, or the condition when there is none).
class EngineOutput {
	ErrorHandlerList error_handler;
	PrintHandlerList print_handler;

public:
	std::vector<std::string> errors;
	std::vector<std::string> conditions; // the condition text of each error
	std::vector<std::string> lines;

	EngineOutput();
	~EngineOutput();
	EngineOutput(const EngineOutput &) = delete;
	EngineOutput &operator=(const EngineOutput &) = delete;
};

} // namespace qmtest
