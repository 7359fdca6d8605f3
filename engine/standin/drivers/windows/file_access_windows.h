#pragma once

// Stand-in for the engine's file access over Windows' files: wide-character
// paths, binary mode.

#include "drivers/stdio/file_access_stdio.h"

class FileAccessWindows : public FileAccessStdio {
	String path; // as the Windows API is given it
	String path_src; // as the caller gave it

	String fix_path(const String &p_path) const;

public:
	virtual Error open_internal(const String &p_path, int p_mode_flags) override;
	virtual String get_path() const override { return path_src; }

	virtual Error resize(int64_t p_length) override;
	virtual bool file_exists(const String &p_path) override;
};
