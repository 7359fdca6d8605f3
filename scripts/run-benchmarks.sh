#!/usr/bin/env bash
# Builds the release library with the benchmarks and runs every benchmark
# program; each prints its figures beside the floor it measured in the same
# run. Extra arguments go to every program (e.g. --benchmark_filter=Effect).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The main command configures the same build without the tests and benchmarks.
cmake --preset linux-release -DQM_BUILD_TESTS=ON
cmake --build --preset linux-release -j "$(nproc)"
for program in build/linux-release/bench/bench_*; do
	[[ -x "$program" ]] || continue
	echo "== $(basename "$program")"
	"$program" "$@"
done
