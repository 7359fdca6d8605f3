#!/bin/sh
# Compares the answers of two hosts to the same request table, line for line.
# Usage: compare-answers.sh REQUESTS LINUX_ANSWERS WINDOWS_ANSWERS
# Prints each difference with its request line and both answers (the first
# twenty in full), and exits 1 when there is any; 0 when the answers agree.
# A request with "reading": true returns a measurement: its numeric result is
# not compared, only that both hosts gave one.
set -eu

if [ $# -ne 3 ]; then
	echo "usage: compare-answers.sh REQUESTS LINUX_ANSWERS WINDOWS_ANSWERS" >&2
	exit 2
fi

awk -v requests="$1" -v linux="$2" -v windows="$3" '
function shown(text) {
	return length(text) > 2000 ? substr(text, 1, 2000) " ... (" length(text) " characters)" : text
}
BEGIN {
	differences = 0
	for (line = 1; ; line++) {
		has_request = (getline request < requests) > 0
		has_linux = (getline linux_answer < linux) > 0
		has_windows = (getline windows_answer < windows) > 0
		if (!has_request && !has_linux && !has_windows) {
			break
		}
		if (!has_request) {
			request = "(no request: an answer too many)"
		}
		if (!has_linux) {
			linux_answer = "(no answer)"
		}
		if (!has_windows) {
			windows_answer = "(no answer)"
		}
		# A request marked "reading" returns a measurement (a clock reading,
		# say), which differs between any two runs: both hosts must answer a
		# number there, and the rest of their answers must agree.
		if (has_request && request ~ /"reading": *true/) {
			gsub(/"result":-?[0-9][0-9.eE+-]*/, "\"result\":(a number)", linux_answer)
			gsub(/"result":-?[0-9][0-9.eE+-]*/, "\"result\":(a number)", windows_answer)
		}
		if (has_request && has_linux && has_windows && linux_answer == windows_answer) {
			continue
		}
		if (++differences <= 20) {
			printf "%s:%d: the answers differ\n  request: %s\n  Linux:   %s\n  Windows: %s\n", requests, line, shown(request), shown(linux_answer), shown(windows_answer)
		}
	}
	if (differences > 20) {
		printf "%s: %d more differences\n", requests, differences - 20
	}
	exit differences > 0
}'
