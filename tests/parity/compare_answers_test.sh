#!/bin/sh
# The Windows cases' comparison: equal answer streams pass, and a differing,
# missing or extra answer fails with the request and both answers shown.
# Usage: compare_answers_test.sh PATH/TO/compare-answers.sh
set -u
compare=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

printf '%s\n' '{"call": "A.a"}' '{"call": "B.b", "args": [1]}' '{"call": "C.c"}' > "$work/requests"
printf '%s\n' '{"result":1}' '{"result":2}' '{"result":3}' > "$work/linux"

# expect NAME WINDOWS_ANSWERS STATUS [TEXT...]: the comparison of the Linux
# answers with these exits with STATUS and prints every TEXT.
expect() {
	name=$1 windows=$2 status=$3
	shift 3
	printf '%s' "$windows" > "$work/windows"
	output=$("$compare" "$work/requests" "$work/linux" "$work/windows" 2>&1)
	got=$?
	if [ "$got" -ne "$status" ]; then
		echo "FAIL: $name: exit status $got, expected $status; output:"
		echo "$output"
		failures=$((failures + 1))
	fi
	for text in "$@"; do
		case $output in
			*"$text"*) ;;
			*)
				echo "FAIL: $name: output lacks: $text"
				echo "$output"
				failures=$((failures + 1))
				;;
		esac
	done
	if [ "$status" -eq 0 ] && [ -n "$output" ]; then
		echo "FAIL: $name: printed for equal answers: $output"
		failures=$((failures + 1))
	fi
}

expect "equal answers" '{"result":1}
{"result":2}
{"result":3}
' 0
expect "one answer differs" '{"result":1}
{"result":-2}
{"result":3}
' 1 "requests:2: the answers differ" '  request: {"call": "B.b", "args": [1]}' '  Linux:   {"result":2}' '  Windows: {"result":-2}'
expect "the Windows host stopped early" '{"result":1}
' 1 "requests:2: the answers differ" "requests:3: the answers differ" "  Windows: (no answer)"
expect "an answer too many" '{"result":1}
{"result":2}
{"result":3}
{"result":4}
' 1 "requests:4: the answers differ" "(no request: an answer too many)" "  Linux:   (no answer)"
expect "a line ending differs" "$(printf '{"result":1}\n{"result":2}\n{"result":3}\r\n')" 1 "requests:3: the answers differ"

# A request marked as a reading: its number may differ, nothing else may.
printf '%s\n' '{"reading": true, "call": "A.time"}' '{"call": "B.b"}' > "$work/requests"
printf '%s\n' '{"result":351,"interface_calls":3}' '{"result":2}' > "$work/linux"
expect "a reading's numbers differ" '{"result":500,"interface_calls":3}
{"result":2}
' 0
expect "a reading answers otherwise" '{"error":"no clock","interface_calls":3}
{"result":2}
' 1 "requests:1: the answers differ"
expect "a reading's call count differs" '{"result":500,"interface_calls":4}
{"result":2}
' 1 "requests:1: the answers differ"
expect "only a marked request is a reading" '{"result":500,"interface_calls":3}
{"result":3}
' 1 "requests:2: the answers differ"

if [ "$failures" -ne 0 ]; then
	exit 1
fi
echo "ok: the comparison passes equal answers and reports each difference"
