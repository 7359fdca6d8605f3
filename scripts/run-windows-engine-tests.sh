#!/usr/bin/env bash
# The engine runtime changes on Windows: builds the engine units, the
# stand-in, qm-pack-check and the engine tests with the MinGW-w64 cross
# compiler (preset windows-engine-x86_64; mbedTLS and GoogleTest are built
# from Debian's sources on the way), checks that the programs need no MinGW
# DLLs, and runs the test programs under Wine. A failing test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >/dev/null
build=build/windows-engine-x86_64

cmake --preset windows-engine-x86_64 >/dev/null
cmake --build --preset windows-engine-x86_64 -j "$(nproc)"
scripts/check-no-mingw-dlls.sh "$build"/engine/qm-pack-check.exe "$build"/engine/tests/*.exe

source scripts/wine-env.sh
ctest --preset windows-engine-x86_64 -j "$(nproc)"
