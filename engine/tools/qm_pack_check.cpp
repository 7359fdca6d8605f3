// qm-pack-check: checks a sealed pack with this build's key.
//
//   qm-pack-check PACK              list the entries, one line each:
//                                   res://PATH <TAB> offset <TAB> size <TAB> 1|0 (encrypted)
//   qm-pack-check PACK --cat PATH   write one entry's content to standard output,
//                                   read through the pack registry as the runtime reads it
//
// Exit status: 0 success, 1 pack refused, 2 usage, 3 entry cannot be opened or read.

#include "pack_check.h"

int main(int argc, char **argv) {
	return run_pack_check(argc, argv, stdout, stderr);
}
