#pragma once

// The body of qm-pack-check, callable in-process: the tool's main() passes
// its arguments and the standard streams. The caller must not hold a pack
// registry of its own while it runs: the tool makes its own for the call.

#include <cstdio>

// Returns the tool's exit status: 0 success, 1 pack refused, 2 usage,
// 3 entry cannot be opened or read, or the output cannot be written. With
// p_close_out the tool closes p_out when its output is complete, as its own
// standard output, so that a failed close fails the run too.
int run_pack_check(int p_argc, const char *const *p_argv, FILE *p_out, bool p_close_out, FILE *p_err);
