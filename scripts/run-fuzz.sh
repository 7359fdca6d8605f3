#!/usr/bin/env bash
# A longer local fuzz run: builds the fuzz programs (preset linux-fuzz, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each of them, or
# those whose name matches the filter (a regular expression), for the given
# time. Each program's corpus grows in build/fuzz-corpus/<program>/ from run to
# run, and scripts/fuzz-coverage.sh replays it; a crashing input is kept in
# build/fuzz-corpus/<program>-crashes/, and the failure names it.
#
#   scripts/run-fuzz.sh [seconds per program, default 600] [program name filter]
#
# QM_FUZZ_JOBS sets how many programs run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
filter=${2:-}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
	echo "usage: scripts/run-fuzz.sh [seconds per program] [program name filter]" >&2
	exit 2
fi
jobs=${QM_FUZZ_JOBS:-$(nproc)}
keep="$PWD/build/fuzz-corpus"

scripts/install-deps.sh

cmake --preset linux-fuzz
cmake --build --preset linux-fuzz -j "$jobs" --target qm_fuzzers

select=(-L fuzz)
if [[ -n $filter ]]; then
	select+=(-R "$filter")
fi
status=0
QM_FUZZ_SECONDS=$seconds QM_FUZZ_KEEP=$keep \
	ctest --preset linux-fuzz "${select[@]}" --no-tests=error -j "$jobs" \
		--timeout $((seconds + 300)) --output-on-failure || status=$?

echo "== Kept corpora (build/fuzz-corpus/)"
for corpus in "$keep"/*/; do
	[[ $corpus == *-crashes/ ]] && continue
	printf '%-32s %6d inputs\n' "$(basename "$corpus")" "$(find "$corpus" -type f | wc -l)"
done
exit "$status"
