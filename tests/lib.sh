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
        if ! type -P "$tool" >/dev/null; then
            echo "skipped: $tool is not installed (make test installs it)"
            exit 77
        fi
    done
}

# start_xvfb [SIZE [ARG...]]: an X server of the test's own (1280x1024 by default, ARGs passed on),
# on the free display number it picks and tells on a descriptor: its PID in xvfb, DISPLAY set to
# it, its log in $tmp/xvfb.log. A server that does not start is stopped and the test ends.
# -noreset: when its last client leaves (often the program's check that the display answers),
# Xvfb would start afresh, and under load a client that connects meanwhile is refused (xdotool's
# "Can't open display", 21 times in 400 on a loaded machine, none with it).
start_xvfb() {
    local size=${1:-1280x1024} number
    [ $# -gt 0 ] && shift
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" >>"$tmp/xvfb.log" 2>&1 &
    xvfb=$!
    if ! read -r -t 10 number <&3; then
        echo "FAILED: Xvfb did not start"
        cat "$tmp/xvfb.log"
        kill "$xvfb" 2>/dev/null
        exit 1
    fi
    exec 3>&-
    export DISPLAY=:$number
}

# stop_xvfb: stops the server start_xvfb started. A server of its own for each run of the program
# that is sent keys: a key xdotool typed for one run was seen to reach the next run's window on
# the same server, on a loaded machine.
stop_xvfb() {
    [ -n "$xvfb" ] || return 0
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=
}

# The X clients the tests run, bounded: an X client can wait for an event that never comes, as
# import was seen to (in XWindowEvent, for minutes, on a loaded machine). Where a test runs them
# through `timeout` itself, that bound holds instead.
import() { timeout 20 "$(type -P import)" "$@"; }
xdotool() { timeout 20 "$(type -P xdotool)" "$@"; }
xprop() { timeout 20 "$(type -P xprop)" "$@"; }
xwininfo() { timeout 20 "$(type -P xwininfo)" "$@"; }

# stopped_shows_a_frame PID CUT FIND: stops the program PID, lets the terminal draw what it was
# sent, and has CUT (a function) cut the picture out of a screenshot into $tmp/picture.rgb, with
# its size and place in $tmp/box ("W H +X+Y"). True when FIND (tests/find_frame.cpp) finds it to
# be a whole frame of the run; when not, PID goes on a moment (it may have been stopped while an
# image was on its way) before another look.
stopped_shows_a_frame() {
    local pid=$1 cut=$2 find=$3 w h at
    kill -STOP "$pid"
    sleep 0.5
    if "$cut"; then
        read -r w h at <"$tmp/box"
        echo "the picture: ${w}x${h} at $at"
        "$find" "$tmp/picture.rgb" "$w" "$h" 1000 >"$tmp/found" && { cat "$tmp/found"; return 0; }
        cat "$tmp/found"
    fi
    kill -CONT "$pid"
    sleep 0.2
    return 1
}

# For the tests of the program in a real terminal: the program ($advert, perhaps stopped) in the
# terminal ($term), inside a compositor ($compositor) when there is one, on $xvfb.
# ends_in_terminal NAME: SIGTERM ends the program, and so the terminal, with nothing on standard
# error ($tmp/err).
ends_in_terminal() {
    kill -CONT "$advert"
    kill -TERM "$advert"
    wait "$term"
    check "SIGTERM ends it in $1: nothing on standard error" test ! -s "$tmp/err"
    [ -s "$tmp/err" ] && cat "$tmp/err"
    advert=
    term=
}
# stop_terminal_test: stops whatever of those still runs and removes the test's folder (the EXIT
# trap).
stop_terminal_test() {
    [ -n "${advert:-}" ] && kill -CONT "$advert" 2>/dev/null && kill "$advert" 2>/dev/null
    [ -n "${term:-}" ] && kill "$term" 2>/dev/null
    [ -n "${compositor:-}" ] && kill "$compositor" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill $xvfb 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}

# The exit screen as plain text, when standard output is not a terminal.
expected_exit_screen() { printf 'THE STARLIT COVE BBS\n   (723) 555-0117\n\n\n'; }

# safe_folder DIR: DIR and every folder above it belong to root or to this user and none may be
# written by its group or others: the program's rule for where its video module may be loaded from.
safe_folder() {
    local dir
    dir=$(realpath "$1") || return 1
    while :; do
        [ -z "$(find "$dir" -maxdepth 0 \( \( ! -user 0 ! -user "$(id -u)" \) -o -perm /022 \))" ] || return 1
        [ "$dir" = / ] && return 0
        dir=$(dirname "$dir")
    done
}

# The closing line, and the status: 0 only when nothing failed.
finish() {
    echo "$passes passed, $failures failed"
    test "$failures" -eq 0
}
