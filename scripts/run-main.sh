#!/usr/bin/env bash
# Builds the library for Linux and Windows x86-64, lays out the addon folder
# that a game project uses, and runs the demo in the test host from there:
# the script API that the library registers, then each request's note (or
# the request) above its answer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh main

# Only what ships and what the demo runs: the library for both platforms and
# the test host's driver. The tests and benchmarks are the test command's
# (and need packages that only it installs).
jobs=$(nproc)
cmake --preset linux-release -DQM_BUILD_TESTS=OFF
cmake --build --preset linux-release -j "$jobs" --target quillmere_native qmhost
cmake --preset windows-x86_64
cmake --build --preset windows-x86_64 -j "$jobs" --target quillmere_native

linux_library=build/linux-release/extension/libquillmere_native.so
windows_library=build/windows-x86_64/extension/quillmere_native.dll
scripts/check-exports.sh "$linux_library"
scripts/check-exports.sh "$windows_library"

# The addon: the descriptor, both libraries, and the test host beside them,
# which loads the library beside it. The Linux files without their symbol
# tables and debug sections.
addon=dist/addons/quillmere_native
rm -rf "$addon"
mkdir -p "$addon/bin"
cp addon/quillmere_native.gdextension "$addon/"
cp "$linux_library" "$windows_library" build/linux-release/host/qmhost "$addon/bin/"
strip --strip-unneeded "$addon/bin/$(basename "$linux_library")" "$addon/bin/qmhost"

echo "== Demo: the script API, then a few calls, through the addon's test host"
"$addon/bin/qmhost" --echo --print-api < host/demo.jsonl
echo
echo "== Demo: a walking body, stepped frame by frame in the test host's scene"
"$addon/bin/qmhost" --echo < host/walk_demo.jsonl
echo
echo "== Addon laid out in $addon"
find "$addon" -type f | sort
