#!/usr/bin/env bash
# Builds the library for Linux and Windows x86-64, runs the demo in the test
# host (it prints the script API that the library registers), and lays out
# the addon folder that a game project uses.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Only what ships and what the demo runs: the library for both platforms and
# the test host's driver. The tests and benchmarks are the test command's.
jobs=$(nproc)
cmake --preset linux-release
cmake --build --preset linux-release -j "$jobs" --target quillmere_native qmhost
cmake --preset windows-x86_64
cmake --build --preset windows-x86_64 -j "$jobs" --target quillmere_native

linux_library=build/linux-release/extension/libquillmere_native.so
windows_library=build/windows-x86_64/extension/quillmere_native.dll
scripts/check-exports.sh "$linux_library"
scripts/check-exports.sh "$windows_library"

echo "== Demo: the script API, then a few frames, through the test host"
build/linux-release/host/qmhost --library "$linux_library" --print-api < host/demo.jsonl
echo "== Demo: a walking body, stepped frame by frame in the test host's scene"
build/linux-release/host/qmhost --library "$linux_library" < host/walk_demo.jsonl

addon=dist/addons/quillmere_native
rm -rf "$addon"
mkdir -p "$addon/bin"
cp addon/quillmere_native.gdextension "$addon/"
cp "$linux_library" "$windows_library" "$addon/bin/"
# The addon's Linux library without its symbol tables and debug sections.
strip --strip-unneeded "$addon/bin/$(basename "$linux_library")"
echo "== Addon laid out in $addon"
find "$addon" -type f | sort
