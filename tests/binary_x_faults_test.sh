#!/bin/bash
# The real binary against what an X server or another client can do to it, under Xvfb servers of
# its own: a screensaver window resized to the largest size X allows, and a ConfigureNotify with a
# huge size that another client sends (the memory stays bounded, it keeps drawing, and a size no
# server said changes nothing); a window nothing can draw into (InputOnly: the program's own
# message and status, no temporary file left); no descriptor left to open (the message says so);
# and the server stopped (SIGSTOP) while the program runs in a window, on the root window and on
# the root window while recording: SIGTERM ends it within a second, with its status, the recording
# whole.
set -u
bin=$1
saver_window=$2
source "$(dirname "$0")/lib.sh"
require Xvfb python3 identify import
export LC_ALL=C.UTF-8 TERM=xterm
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY
tmp=$(mktemp -d)
xvfb=
helper=
program=
stop_all() {
    exec 5>&- 2>/dev/null
    [ -n "$program" ] && kill -KILL "$program" 2>/dev/null
    [ -n "$helper" ] && kill "$helper" 2>/dev/null
    [ -n "$xvfb" ] && kill -CONT "$xvfb" 2>/dev/null && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap stop_all EXIT

# make_window W H [input-only]: a window made by the helper, which stays to resize, grab and send
# events; its id in $window. The program is started without the helper's pipes (5>&- 6<&-).
make_window() {
    [ -n "$helper" ] && { exec 5>&-; wait "$helper"; }
    rm -f "$tmp/to" "$tmp/from"
    mkfifo "$tmp/to" "$tmp/from"
    timeout 120 "$saver_window" create "$@" <"$tmp/to" >"$tmp/from" &
    helper=$!
    exec 5>"$tmp/to" 6<"$tmp/from"
    read -r -t 10 window <&6 || window=
}
ask() { echo "$*" >&5; local answer; read -r -t 20 answer <&6 && test "$answer" != failed; }
close_window() { exec 5>&-; wait "$helper"; helper=; }

# start_program ARGS...: the program in the background under a timeout; its own PID in $program
# (timeout's child), once it has its signal handlers.
start_program() {
    timeout 60 "$bin" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&- &
    runner=$!
    program=
    for _ in $(seq 50); do
        program=$(pgrep -P "$runner" | head -1)
        [ -n "$program" ] && catches "$program" TERM && break
        sleep 0.1
    done
}

# ends_within TENTHS: the program has ended within that many tenths of a second; its status in
# $status (timeout passes it on).
ends_within() {
    local _
    for _ in $(seq "$1"); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$program" 2>/dev/null; then
        kill -KILL "$program"
        wait "$runner"
        status=killed
        program=
        return 1
    fi
    wait "$runner"
    status=$?
    program=
}

# The picture is 4:3 between columns LEFT and RIGHT of the window: black beside it, the logo in
# its top rows (picture_between in tests/lib.sh).
letterboxed() { ask grab "$tmp/shown.ppm" && picture_between "$tmp/shown.ppm" "$@"; }
high_water_mb() { awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$program/status"; }

start_xvfb 1024x768

# The sizes that come from outside. A ConfigureNotify another client sends says nothing of the
# window's size; the largest window X allows is drawn into at a bounded size.
make_window 800 300
start_program --window-id "$window"
check "drawn at 800x300: the picture 400x300 in its middle" eventually letterboxed 200 600
ask configure 400 300
sleep 0.5
check "a ConfigureNotify sent by another client changes nothing" letterboxed 200 600
ask configure 32767 32767
sleep 1
hwm=$(high_water_mb)
check "a huge ConfigureNotify sent by another client: the memory stays below 300 MB (${hwm} MB)" test "${hwm:-1000}" -lt 300
check "a huge ConfigureNotify sent by another client changes nothing either" letterboxed 200 600
ask resize 32767 32767
sleep 2
check "resized to 32767x32767: still running" kill -0 "$program"
hwm=$(high_water_mb)
echo "the program's memory at its highest: ${hwm} MB"
check "resized to 32767x32767: the memory stays below 300 MB" test "${hwm:-1000}" -lt 300
ask resize 640 480
check "resized back to 640x480: drawn again, letterboxed" eventually letterboxed 0 640
kill -TERM "$program"
ends_within 10
check "resized: SIGTERM ends it with status 0" test "$status" = 0
check "resized: nothing printed" test ! -s "$tmp/out" -a ! -s "$tmp/err"
cat "$tmp/err"

# The program's own window, resized by another client to the largest size X allows: nothing the
# size of it is made, and it draws again once it is given a size a screen has.
if type -P xdotool >/dev/null; then
    start_program --display window
    sdl_window=$(timeout 10 xdotool search --sync --onlyvisible --name '^The Starlit Cove BBS$' | head -1)
    timeout 10 xdotool windowsize "$sdl_window" 32767 32767
    sleep 1.5
    hwm=$(high_water_mb)
    echo "the window's memory at its highest: ${hwm} MB"
    check "window resized to 32767x32767: the memory stays below 300 MB" test "${hwm:-1000}" -lt 300
    timeout 10 xdotool windowsize "$sdl_window" 640 480
    window_drawn() { import -window "$sdl_window" "$tmp/window.png" 2>/dev/null && test "$(identify -format %k "$tmp/window.png")" -gt 1; }
    check "window resized back to 640x480: drawn again" eventually window_drawn
    kill -TERM "$program"
    ends_within 10
    check "window resized: SIGTERM ends it with status 0" test "$status" = 0
fi

# A window nothing can draw into: the program's own message, status 1, no file left behind.
make_window 640 480 input-only
mkdir "$tmp/files"
hex=$(printf '0x%x' "$window")
timeout 30 "$bin" --window-id "$window" --record "$tmp/files/a.gif" --screenshot "$tmp/files/a.png" --frames 20 \
    >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&-
check "input-only window: status 1" test $? -eq 1
check "input-only window: says why" grep -q "cannot draw into window $hex: it is an input-only window" "$tmp/err"
check "input-only window: no Xlib error report" sh -c "! grep -q 'X Error' '$tmp/err'"
check "input-only window: no temporary file left" test -z "$(ls -A "$tmp/files")"
cat "$tmp/err"
close_window

# No descriptor to spare: the message names that, not the X server. The program starts with its
# standard descriptors and fillers up to descriptor 4 open but FREE of them, under a limit of 5 (the
# dynamic loader needs one): the check that the server answers takes one, SDL's window two.
without_descriptors() {
    python3 - "$@" <<'PY'
import os, resource, subprocess, sys
free, args = int(sys.argv[1]), sys.argv[2:]
fillers = [os.open("/dev/null", os.O_RDONLY) for _ in range(8)]
keep = [fd for fd in fillers if 3 <= fd <= 4 - free]
limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (5, 5))
try:
    r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, close_fds=True, pass_fds=keep,
                       preexec_fn=limit, timeout=30)
except subprocess.TimeoutExpired:
    sys.exit(124)
sys.stderr.buffer.write(r.stderr)
sys.exit(r.returncode)
PY
}
while read -r free args; do
    # shellcheck disable=SC2086
    without_descriptors "$free" "$bin" $args --frames 5 >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&-
    status=$?
    check "$free free descriptors, $args: status 1" test "$status" -eq 1
    check "$free free descriptors, $args: says too many files are open" grep -qi "too many open files" "$tmp/err"
    check "$free free descriptors, $args: not that no server answers" sh -c "! grep -q 'no X server answers' '$tmp/err'"
    cat "$tmp/err"
done <<CASES
1 --display window
CASES
stop_xvfb

# The server stopped while the program runs: SIGTERM ends it within a second, with status 0 (the
# connection given up ends it as a lost server does), the recording whole and nothing left behind.
complete_gif() { test "$(head -c 6 "$1" 2>/dev/null)" = GIF89a -a "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 3b; }
while read -r name args; do
    start_xvfb 1024x768
    mkdir -p "$tmp/rec"
    rm -f "$tmp/rec/"* "$tmp/rec/".* 2>/dev/null
    # shellcheck disable=SC2086
    start_program --seed 1234.5 $args
    sleep 1.5
    check "$name: running" kill -0 "$program"
    kill -STOP "$xvfb"
    sleep 0.5
    kill -TERM "$program"
    ends_within 12
    check "$name, server stopped: SIGTERM ends it within a second and a bit" test "$status" != killed
    check "$name, server stopped: status 0" test "$status" = 0
    if [ "$name" = root-record ]; then
        check "$name: the recording is complete" complete_gif "$tmp/rec/a.gif"
        check "$name: the recording decodes" sh -c "identify '$tmp/rec/a.gif' >/dev/null 2>&1"
        check "$name: no temporary file left" test "$(ls -A "$tmp/rec")" = a.gif
    fi
    cat "$tmp/err"
    kill -CONT "$xvfb"
    stop_xvfb
done <<CASES
window --display window
root --root
root-record --root --record $tmp/rec/a.gif
CASES

finish
