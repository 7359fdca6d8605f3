#!/usr/bin/env bash
# Builds the release library with the benchmarks and runs every benchmark
# program; each prints its figures beside the floor it measured in the same
# run, and a warning for any figure below its floor. Extra arguments go to
# every program (e.g. --benchmark_filter=Effect). QM_BENCH_CPU=<core> pins
# the programs to one core (taskset), for steadier figures on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."

pin=()
if [[ -n ${QM_BENCH_CPU:-} ]]; then
	pin=(taskset -c "$QM_BENCH_CPU")
fi

scripts/install-deps.sh

# The main command configures the same build without the tests and benchmarks.
cmake --preset linux-release -DQM_BUILD_TESTS=ON
cmake --build --preset linux-release -j "$(nproc)"
for program in build/linux-release/bench/bench_*; do
	[[ -x "$program" ]] || continue
	echo "== $(basename "$program")"
	${pin[@]+"${pin[@]}"} "$program" "$@"
done
