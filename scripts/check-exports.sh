#!/usr/bin/env bash
# Checks that a built library exports exactly the extension entry.
# Usage: check-exports.sh FILE   (a Linux .so or a Windows .dll)
set -euo pipefail

file=$1
expected="quillmere_native_init"

case "$file" in
	*.dll)
		exports=$(x86_64-w64-mingw32-objdump -p "$file" |
			sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
			sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')
		;;
	*)
		exports=$(nm -D --defined-only "$file" | awk '{print $3}')
		;;
esac

if [[ "$exports" != "$expected" ]]; then
	echo "FAIL: $file exports:" >&2
	printf '%s\n' "${exports:-<nothing>}" >&2
	exit 1
fi
echo "ok: $file exports only $expected"
