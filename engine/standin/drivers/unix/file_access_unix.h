#pragma once

// Stand-in for the engine's file access over the operating system's files.

#include "drivers/stdio/file_access_stdio.h"

class FileAccessUnix : public FileAccessStdio {
	String path;

public:
	virtual Error open_internal(const String &p_path, int p_mode_flags) override;
	virtual String get_path() const override { return path; }

	virtual Error resize(int64_t p_length) override;
	virtual bool file_exists(const String &p_path) override;
};
