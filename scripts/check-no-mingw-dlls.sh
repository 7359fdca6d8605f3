#!/usr/bin/env bash
# Fails when a Windows program or library needs MinGW's runtime DLLs
# (libstdc++, libgcc, libwinpthread) beside it: the builds link them in.
#
# Usage: scripts/check-no-mingw-dlls.sh FILE...
set -euo pipefail

failed=0
for binary in "$@"; do
	if x86_64-w64-mingw32-objdump -p "$binary" | grep -q "DLL Name: lib"; then
		echo "FAIL: $binary needs MinGW runtime DLLs beside it:" >&2
		x86_64-w64-mingw32-objdump -p "$binary" | grep "DLL Name: lib" >&2
		failed=1
	fi
done
exit "$failed"
