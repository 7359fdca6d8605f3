#pragma once

// Shared helpers for the engine tests: text conversions, a scratch directory
// and a recorder of the engine's error and print output.

#include "core/error/error_macros.h"
#include "core/string/print_string.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qmtest {

// The engine's String of a UTF-8 text, and back.
String string_of(const std::string &utf8);
std::string std_of(const String &s);

class TempDir {
	std::filesystem::path dir;

public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	std::string path(const std::string &name) const { return (dir / name).string(); }
	std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;
};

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
