// qm-pack-check: checks a sealed pack with this build's key.
//
//   qm-pack-check PACK              list the entries, one line each:
//                                   res://PATH <TAB> offset <TAB> size <TAB> 1|0 (encrypted)
//   qm-pack-check PACK --cat PATH   write one entry's content to standard output,
//                                   read through the pack registry as the runtime reads it
//
// Exit status: 0 success, 1 pack refused, 2 usage, 3 entry cannot be opened or read,
// or the output cannot be written (a message on standard error names what).

#include "pack_check.h"

#include <cstdio>

#ifdef WINDOWS_ENABLED
#include "core/string/ustring.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <vector>

// Windows passes the arguments as UTF-16; the narrow ones are in the ANSI
// code page, which cannot spell every path. They are taken from the wide
// command line and handed on as UTF-8, as on other systems. Standard output
// is binary, so that an entry is written byte for byte.
int main(int, char **) {
	int argc = 0;
	LPWSTR *wc_argv = CommandLineToArgvW(GetCommandLineW(), &argc);
	if (!wc_argv) {
		fprintf(stderr, "qm-pack-check: cannot read the command line\n");
		return 2;
	}
	std::vector<CharString> args;
	for (int i = 0; i < argc; i++) {
		args.push_back(String::utf16((const char16_t *)wc_argv[i]).utf8());
	}
	LocalFree(wc_argv);
	std::vector<const char *> argv;
	for (const CharString &arg : args) {
		argv.push_back(arg.get_data());
	}

	_setmode(_fileno(stdout), _O_BINARY);
	return run_pack_check(argc, argv.data(), stdout, true, stderr);
}
#else
int main(int argc, char **argv) {
	return run_pack_check(argc, argv, stdout, true, stderr);
}
#endif
