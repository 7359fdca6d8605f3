#pragma once

// Runs a program to its end and collects what it wrote: the tests of the
// command-line tools. Paths and arguments are UTF-8.

#include <string>
#include <vector>

namespace qmtest {

struct ProgramRun {
	int exit_code = -1; // -1 when it could not be run or did not exit normally
	std::string out;
	std::string err;
};

// Where the program's standard output goes: collected into ProgramRun::out,
// or to a destination that takes no byte (/dev/full; on Windows a handle
// opened for reading only), so that every write the program makes fails.
enum class Stdout {
	Collected,
	Unwritable,
};

// Standard error goes through the file err_path, which is overwritten.
ProgramRun run_program(const std::string &program, const std::vector<std::string> &args, const std::string &err_path, Stdout stdout_to = Stdout::Collected);

} // namespace qmtest
