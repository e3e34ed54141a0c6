# Shared by the shell tests of the real binary: checks, waiting, and what the exit screen shows.
# Source it; call `finish` last.

passes=0
failures=0

# check NAME COMMAND...: runs the command and counts it as passed or failed.
check() {
    local name=$1; shift
    if "$@"; then echo "ok: $name"; passes=$((passes + 1)); else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

# within TENTHS COMMAND...: retries the command for up to TENTHS tenths of a second.
within() {
    local tenths=$1 _
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# eventually COMMAND...: retries the command for up to 5 seconds.
eventually() { within 50 "$@"; }

# catches PID SIGNAL: the process has its own handler for the signal (the SigCgt mask of
# /proc/PID/status): what to wait for before sending it one.
catches() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && (((16#$mask >> ($(kill -l "$2") - 1)) & 1))
}

# child_catches PID SIGNAL: the same for the first child of PID (a program under timeout).
child_catches() {
    local child
    child=$(pgrep -P "$1" | head -1)
    [ -n "$child" ] && catches "$child" "$2"
}

# require TOOL...: a test whose tool is missing reports itself skipped (ctest's SKIP_RETURN_CODE).
require() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed (make test installs it)"
            exit 77
        fi
    done
}

# The exit screen as plain text, when standard output is not a terminal.
expected_exit_screen() { printf 'THE STARLIT COVE BBS\n   (723) 555-0117\n\n\n'; }

# The closing line, and the status: 0 only when nothing failed.
finish() {
    echo "$passes passed, $failures failed"
    test "$failures" -eq 0
}
