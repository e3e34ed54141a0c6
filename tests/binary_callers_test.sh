#!/bin/bash
# The advert for a board's callers, end to end (tests/callers_check.py): the .ANS read back by a
# SAUCE reader of its own and drawn by ansilove, its last screen the exit screen cell for cell;
# Debian's telnet client in a pseudo-terminal against the program started as inetd starts it, the
# screen read back by pyte and compared cell for cell with the golden frames' ANSI drawing and the
# exit screen; AYT; signals; hostile telnet input; doors from each kind of drop file.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
screens=$2  # tests/caller_screens.cpp
require python3 telnet ansilove
# Debian's own python3, whose packages python3-pyte is one of, before any other on the PATH.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" -c 'import pyte' 2>/dev/null || { echo "skipped: python3-pyte is not installed (make test installs it)"; exit 77; }
test_folder
export TERM=xterm
timeout 300 "$python" "$(dirname "$0")/callers_check.py" "$program" "$screens" "$tmp" > "$tmp/log" 2>&1
status=$?
cat "$tmp/log"
passes=$(grep -c '^ok:' "$tmp/log")
failures=$(grep -c '^FAILED:' "$tmp/log")
[ "$status" -eq 0 ] || [ "$failures" -gt 0 ] || { echo "FAILED: the checks ended with status $status"; failures=1; }
finish
