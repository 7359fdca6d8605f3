#!/usr/bin/env bash
# The Windows cases: every request table that the Linux tests run through the
# test host, answered by qmhost with the Linux library and by qmhost.exe with
# the Windows DLL under Wine; the two answer streams must be equal line for
# line. The tables are the transcripts that the library's tests record, the
# case tables under tests/cases/ and tests/parity/, and the demo. Then the
# script API listing, and how qmhost.exe tells of a library that does not open.
#
# Usage: scripts/run-windows-cases.sh            builds what it needs, records
#                                                the transcripts, compares
#        scripts/run-windows-cases.sh --replay   only compares (the test command
#                                                has built and recorded already)
set -euo pipefail
cd "$(dirname "$0")/.."

replay_only=false
if [[ ${1:-} == --replay ]]; then
	replay_only=true
fi

linux_build=build/linux-asan
windows_build=build/windows-x86_64
transcripts=$linux_build/transcripts

if ! $replay_only; then
	scripts/install-deps.sh
	jobs=$(nproc)
	cmake --preset linux-asan >/dev/null
	cmake --build --preset linux-asan -j "$jobs" --target qmhost qm_extension_tests
	cmake --preset windows-x86_64 >/dev/null
	cmake --build --preset windows-x86_64 -j "$jobs"
	rm -rf "$transcripts"
	ctest --preset linux-asan -L library_transcripts -j "$jobs" --output-on-failure
fi

linux_host=$linux_build/host/qmhost
linux_library=$linux_build/extension/libquillmere_native.so
windows_host=$windows_build/host/qmhost.exe
windows_library=$windows_build/extension/quillmere_native.dll

# Wine, in a prefix of its own inside the build tree, its server running for
# the whole comparison.
source scripts/wine-env.sh

work=build/windows-cases
rm -rf "$work"
mkdir -p "$work/tables"

# One table per test program: its tests' transcripts, in name order.
tables=()
for program in "$transcripts"/*/; do
	[[ -d $program ]] || continue
	table=$work/tables/$(basename "$program").jsonl
	find "$program" -name '*.jsonl' -print0 | sort -z | xargs -0 -r cat > "$table"
	if [[ -s $table ]]; then
		tables+=("$table")
	fi
done
while IFS= read -r -d '' table; do
	tables+=("$table")
done < <(find tests/cases tests/parity host/demo.jsonl -name '*.jsonl' -print0 2>/dev/null | sort -z)

if ((${#tables[@]} == 0)); then
	echo "FAIL: no request tables (run the Linux tests first)" >&2
	exit 1
fi

# Runs one table through one host; the answers, the messages and the exit
# status go to files named after the run.
run_host() {
	local run=$1 table=$2
	shift 2
	local status=0
	timeout 600 "$@" < "$table" > "$run.answers" 2> "$run.messages" || status=$?
	echo "$status" > "$run.status"
}

failed=0
requests=0
for table in "${tables[@]}"; do
	run=$work/$(echo "${table#./}" | tr '/' '_')
	run_host "$run.linux" "$table" "$linux_host" --library "$linux_library" &
	run_host "$run.windows" "$table" "$wine" "$windows_host" --library "$windows_library"
	# qmhost always writes something once it runs: a failure without a word
	# on either stream is Wine failing to start the program (seen once in a
	# new prefix), which is tried again rather than compared.
	for attempt in 1 2; do
		if [[ $(cat "$run.windows.status") == 0 || -s $run.windows.answers || -s $run.windows.messages ]]; then
			break
		fi
		echo "note: $table: Wine did not start qmhost.exe (exit $(cat "$run.windows.status")); starting it again" >&2
		run_host "$run.windows" "$table" "$wine" "$windows_host" --library "$windows_library"
	done
	wait
	lines=$(wc -l < "$table")
	requests=$((requests + lines))
	table_failed=0
	scripts/compare-answers.sh "$table" "$run.linux.answers" "$run.windows.answers" || table_failed=1
	# A run that ends in failure (the shutdown check, a crash) must end the
	# same way on both hosts, with the same report.
	if ! cmp -s "$run.linux.status" "$run.windows.status" ||
		{ [[ $(cat "$run.linux.status") != 0 ]] && ! cmp -s "$run.linux.messages" "$run.windows.messages"; }; then
		for host in linux windows; do
			echo "$table: qmhost on $host exited with $(cat "$run.$host.status"):" >&2
			sed 's/^/  /' "$run.$host.messages" >&2
		done
		table_failed=1
	fi
	if ((table_failed)); then
		failed=$((failed + 1))
	else
		echo "ok: $table ($lines requests, the same answers from both hosts)"
	fi
done

# The script API listing as qmhost prints it, with the library that each
# host finds by itself in its build tree (the same as above).
empty=$work/no-requests
: > "$empty"
run_host "$work/api.linux" "$empty" "$linux_host" --print-api &
run_host "$work/api.windows" "$empty" "$wine" "$windows_host" --print-api
wait
if ! cmp -s "$work/api.linux.answers" "$work/api.windows.answers" || [[ $(cat "$work/api.linux.status") != 0 || $(cat "$work/api.windows.status") != 0 ]]; then
	echo "FAIL: the script API listing differs under Windows (--print-api):" >&2
	diff "$work/api.linux.answers" "$work/api.windows.answers" >&2 || true
	cat "$work/api.linux.messages" "$work/api.windows.messages" >&2
	failed=$((failed + 1))
else
	echo "ok: the script API listing (--print-api)"
fi

# A library that does not open: the reason Windows gives is told on one line
# ending the message, as the Linux host tells dlerror's, with nothing of the
# system text's own line end left in it (standard error is in text mode, so
# the line itself ends in CR LF).
missing=no-such-library.dll
run_host "$work/missing.windows" "$empty" "$wine" "$windows_host" --library "$missing"
sed 's/\r$//' "$work/missing.windows.messages" > "$work/missing.windows.lines"
prefix="Cannot open library $missing: "
if [[ $(cat "$work/missing.windows.status") != 1 || $(wc -l < "$work/missing.windows.lines") != 1 ]] ||
	[[ $(head -c ${#prefix} "$work/missing.windows.lines") != "$prefix" ]] ||
	grep -q $'\r\| $' "$work/missing.windows.lines" ||
	[[ -s $work/missing.windows.answers ]]; then
	echo "FAIL: a library that does not open is not told as one line under Windows (exit $(cat "$work/missing.windows.status")):" >&2
	od -c "$work/missing.windows.messages" | head -n 8 >&2
	failed=$((failed + 1))
else
	echo "ok: a library that does not open ($(cat "$work/missing.windows.lines"))"
fi

if ((failed)); then
	echo "FAIL: $failed of $((${#tables[@]} + 2)) comparisons found a difference under Windows" >&2
	exit 1
fi
echo "Windows cases: ${#tables[@]} tables, $requests requests and the script API listing, every answer equal"
