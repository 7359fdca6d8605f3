#!/usr/bin/env bash
# Source coverage of the fuzz programs: builds them with clang's coverage
# instrumentation (preset linux-fuzz-coverage), runs every input of each once,
# its committed seeds and the corpus that scripts/run-fuzz.sh kept in
# build/fuzz-corpus/<program>/ if there is one, and prints for every source
# file of extension/, bindings/ and engine/ in the fuzz programs the regions,
# functions, lines and branches covered, with the total. Source files that no
# replayed program contains are listed after the table.
#
#   scripts/fuzz-coverage.sh [program name filter]
#
# QM_FUZZ_JOBS sets how many programs run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."

filter=${1:-}
jobs=${QM_FUZZ_JOBS:-$(nproc)}
preset=linux-fuzz-coverage
profiles="$PWD/build/$preset/fuzz-profiles"
sources=("$PWD/extension" "$PWD/bindings" "$PWD/engine")

scripts/install-deps.sh

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs" --target qm_fuzzers

# The profile format is the compiler's own: use the LLVM tools of its version.
version=$(clang++ -dumpversion)
llvm_tool() {
	if command -v "$1-${version%%.*}" > /dev/null; then
		echo "$1-${version%%.*}"
	else
		echo "$1"
	fi
}
profdata=$(llvm_tool llvm-profdata)
cov=$(llvm_tool llvm-cov)

rm -rf "$profiles"
mkdir -p "$profiles"
select=(-L fuzz)
if [[ -n $filter ]]; then
	select+=(-R "$filter")
fi
status=0
QM_FUZZ_PROFILES=$profiles QM_FUZZ_KEEP="$PWD/build/fuzz-corpus" \
	ctest --preset "$preset" "${select[@]}" --no-tests=error -j "$jobs" --output-on-failure || status=$?

shopt -s nullglob
raw=("$profiles"/*.profraw)
if ((${#raw[@]} == 0)); then
	echo "no fuzz program wrote a coverage profile" >&2
	exit 1
fi
"$profdata" merge -sparse "${raw[@]}" -o "$profiles/fuzz.profdata"
# llvm-cov takes the first program plainly and every other one after -object.
objects=()
for program in "$profiles"/*.program; do
	objects+=(-object "$(< "$program")")
done
tests=$(ctest --preset "$preset" "${select[@]}" -N | sed -n 's/^Total Tests: //p')
if ((${#objects[@]} / 2 != tests)); then
	echo "warning: $tests fuzz tests, but $((${#objects[@]} / 2)) programs replayed through cmake/run_fuzzer.cmake; the others are not counted" >&2
	status=1
fi
coverage=(-instr-profile="$profiles/fuzz.profdata" "${objects[@]:1}")

# A function that one program compiles but leaves out of its binary has no
# counters there; llvm-cov counts the program that contains it and warns of
# "mismatched data" for the other copy, which says nothing here.
quiet_cov() {
	"$cov" "$@" 2> >(grep -v 'functions have mismatched data' >&2)
}

echo "== Coverage of the fuzz programs over their seeds and kept corpora"
quiet_cov report "${coverage[@]}" "${sources[@]}"

# Source files of the three trees that none of the replayed programs contains.
covered=$(quiet_cov export -format=lcov -summary-only "${coverage[@]}" "${sources[@]}" | sed -n 's/^SF://p' | sort)
missing=$(find "${sources[@]}" -name '*.c' -o -name '*.cpp' | sort | comm -23 - <(echo "$covered"))
if [[ -n $missing ]]; then
	echo "== Source files in none of these fuzz programs"
	sed "s|^$PWD/||" <<< "$missing"
fi
exit "$status"
