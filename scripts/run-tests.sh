#!/usr/bin/env bash
# Sets up and runs every test: the sanitizer build and its tests, the Windows
# cross build with the export checks, the Windows cases (the Linux tests'
# requests answered by the DLL under Wine, compared with the Linux answers),
# the engine changes' Windows build with their tests under Wine, and the
# bounded fuzz runs. Every build treats a compiler warning as an error (its
# preset says so, so that the other commands keep the same flags).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

echo "== Linux build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset linux-asan
cmake --build --preset linux-asan -j "$jobs"
# The library's tests record their requests here for the Windows cases.
rm -rf build/linux-asan/transcripts
ctest --preset linux-asan -j "$jobs" --output-on-failure

echo "== Windows x86-64 build"
cmake --preset windows-x86_64
cmake --build --preset windows-x86_64 -j "$jobs"
scripts/check-exports.sh build/windows-x86_64/extension/quillmere_native.dll
scripts/check-no-mingw-dlls.sh build/windows-x86_64/extension/quillmere_native.dll build/windows-x86_64/host/qmhost.exe

echo "== Windows cases: the same requests answered by the DLL under Wine"
scripts/run-windows-cases.sh --replay

echo "== Engine changes on Windows: x86-64 build, the engine tests under Wine"
cmake --preset windows-engine-x86_64
scripts/run-windows-engine-tests.sh

echo "== Fuzzing (bounded)"
cmake --preset linux-fuzz
cmake --build --preset linux-fuzz -j "$jobs" --target qm_fuzzers
ctest --preset linux-fuzz -j "$jobs" -L fuzz --output-on-failure
