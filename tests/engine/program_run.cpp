/*
 * Runs a child program to its end and captures its standard output and standard error apart. The
 * Windows and POSIX versions of run() start the program, wait for it and fill in the exit code and
 * output; run_program() then adds the error text from err_path. That read must follow run(), as
 * the file is complete only once the program has ended.
 */
#include "program_run.h"

#include "engine_test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace qmtest {

namespace {

std::string read_file(const std::string &path) {
	std::ifstream in(path_from_utf8(path), std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

#ifdef _WIN32

// The first call only measures. The length is passed explicitly, so n counts no terminator, and an
// empty string gives an empty result.
std::wstring wide_of(const std::string &utf8) {
	const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
	std::wstring out(size_t(n), L'\0');
	MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
	return out;
}

// One argument as the C runtime splits a command line: in quotes, with a
// backslash run doubled where it comes before a quote.
std::wstring quoted(const std::wstring &arg) {
	std::wstring out = L"\"";
	size_t backslashes = 0;
	for (wchar_t c : arg) {
		if (c == L'\\') {
			backslashes++;
			continue;
		}
		// A backslash run is held back until the next character is known: two before a quote come
		// out as five, the fifth escaping the quote, while before a letter they stay two.
		out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
		backslashes = 0;
		out.push_back(c);
	}
	// The closing quote comes next, so a trailing backslash is doubled or it would escape that
	// quote.
	out.append(2 * backslashes, L'\\');
	out.push_back(L'"');
	return out;
}

HANDLE inheritable_file(const std::string &path, DWORD access, DWORD disposition) {
	SECURITY_ATTRIBUTES sa = { sizeof(sa), nullptr, TRUE };
	return CreateFileW(wide_of(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ProgramRun run(const std::string &program, const std::vector<std::string> &args, const std::string &err_path, Stdout stdout_to) {
	ProgramRun result;
	const std::string out_path = err_path + ".out";
	std::wstring command_line = quoted(wide_of(program));
	for (const std::string &a : args) {
		command_line += L" " + quoted(wide_of(a));
	}

	HANDLE in = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
	// CREATE_ALWAYS empties a file left by an earlier run, so read_file() below finds nothing old
	// when the handle takes no writes.
	HANDLE out = inheritable_file(out_path, stdout_to == Stdout::Collected ? GENERIC_WRITE : GENERIC_READ, CREATE_ALWAYS);
	HANDLE err = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);
	STARTUPINFOW si = {};
	si.cb = sizeof(si);
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = in;
	si.hStdOutput = out;
	si.hStdError = err;
	PROCESS_INFORMATION pi = {};
	const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
			CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
	for (HANDLE h : { in, out, err }) {
		if (h != INVALID_HANDLE_VALUE) {
			CloseHandle(h);
		}
	}
	if (!started) {
		return result;
	}
	WaitForSingleObject(pi.hProcess, INFINITE);
	DWORD code = 0;
	if (GetExitCodeProcess(pi.hProcess, &code)) {
		result.exit_code = int(code);
	}
	CloseHandle(pi.hThread);
	CloseHandle(pi.hProcess);
	result.out = read_file(out_path);
	return result;
}

#else

ProgramRun run(const std::string &program, const std::vector<std::string> &args, const std::string &err_path, Stdout stdout_to) {
	ProgramRun result;
	std::string command = "'" + program + "'";
	for (const std::string &a : args) {
		command += " '" + a + "'";
	}
	if (stdout_to == Stdout::Unwritable) {
		command += " >/dev/full";
	}
	command += " 2>'" + err_path + "'";

	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe) {
		return result;
	}
	char buf[4096];
	size_t n;
	// Draining the pipe before pclose() keeps the program from blocking on a full one. Standard
	// error goes to a file and needs no second reader.
	while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
		result.out.append(buf, n);
	}
	const int status = pclose(pipe);
	// WEXITSTATUS has a meaning only after a normal exit; a program ended by a signal gives -1.
	result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

#endif

} // namespace

ProgramRun run_program(const std::string &program, const std::vector<std::string> &args, const std::string &err_path, Stdout stdout_to) {
	ProgramRun result = run(program, args, err_path, stdout_to);
	result.err = read_file(err_path);
	return result;
}

} // namespace qmtest
