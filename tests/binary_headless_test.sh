#!/bin/bash
# The real binary with no display: options, the exit screen on standard output, screenshots,
# the failure report when no display can show the graphics screen.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
test_folder

# A headless run: exit status 0, the exit screen as plain text, the last frame as an indexed PNG.
timeout 20 "$bin" --display none --fps 0 --frames 5 --seed 1 --screenshot "$tmp/shot.png" >"$tmp/out" 2>"$tmp/err" </dev/null
check "headless run exits 0" test $? -eq 0
expected_exit_screen >"$tmp/expected"
check "exit screen on standard output" cmp -s "$tmp/out" "$tmp/expected"
check "nothing on standard error" test ! -s "$tmp/err"
check "screenshot is a PNG" test "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
# IHDR: 320 by 200, bit depth 8, colour type 3 (indexed).
check "screenshot is 320x200 indexed" test "$(head -c 26 "$tmp/shot.png" | tail -c 10 | od -An -tx1 | tr -d ' \n')" = 00000140000000c80803
check "no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0

# NO_COLOR and pipes give plain text: no escape sequence at all.
NO_COLOR=1 "$bin" --display none --fps 0 --frames 1 >"$tmp/out2" </dev/null
check "no escape sequences when piped" test "$(grep -c $'\x1b' "$tmp/out2")" -eq 0

# No display: one line that says why, then the failure report; status 1, and no waiting.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$bin" --display window >"$tmp/out3" 2>"$tmp/err3" </dev/null
status=$?
check "no display: status 1" test $status -eq 1
check "no display: says why" grep -q '^starlit-advert: no display is reachable' "$tmp/err3"
check "no display: the failure report" grep -q '^Illegal function call in module STARLITE at address 0002:0002$' "$tmp/err3"
check "no display: hit any key" grep -q '^Hit any key to return to system$' "$tmp/err3"

# No terminal attached: --display terminal fails like a missing display.
"$bin" --display terminal >"$tmp/out7" 2>"$tmp/err7" </dev/null
check "no terminal: status 1" test $? -eq 1
check "no terminal: says why" grep -q '^starlit-advert: no terminal is attached' "$tmp/err7"
check "no terminal: the failure report" grep -q '^Illegal function call in module STARLITE' "$tmp/err7"
# auto with neither a display nor a terminal: the same.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" >"$tmp/out8" 2>"$tmp/err8" </dev/null
check "auto, nothing reachable: status 1" test $? -eq 1
check "auto, nothing reachable: says why" grep -q '^starlit-advert: no terminal is attached' "$tmp/err8"
check "auto, nothing reachable: says what would work" \
    sh -c 'grep -q -- "--display terminal" "$1" && grep -q -- "--display none" "$1"' - "$tmp/err8"
# DISPLAY naming a server that is not there (a stale forwarding) is no display for auto: in a
# terminal it falls back to the terminal, elsewhere it says so.
dead=$(for n in $(seq 90 200); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { echo :$n; break; }; done)
DISPLAY=$dead "$bin" >"$tmp/out10" 2>"$tmp/err10" </dev/null
check "auto, DISPLAY of no server: status 1" test $? -eq 1
check "auto, DISPLAY of no server: says so" grep -q "no X server answers at DISPLAY=$dead" "$tmp/err10"
DISPLAY=$dead timeout 10 "$bin" --display window >/dev/null 2>"$tmp/err13" </dev/null
check "window, DISPLAY of no server: status 1" test $? -eq 1
check "window, DISPLAY of no server: says why, no X error" \
    sh -c 'grep -q "^starlit-advert: no display is reachable (no X server answers" "$1" && ! grep -q "X Error" "$1"' - "$tmp/err13"
if command -v script >/dev/null; then
    DISPLAY=$dead TERM=xterm-256color timeout 20 script -qec "'$bin' --fps 0 --frames 5 --terminal-graphics blocks" /dev/null \
        >"$tmp/out11" 2>&1 </dev/null
    check "auto, DISPLAY of no server, in a terminal: the terminal shows it, status 0" test $? -eq 0
    check "auto, DISPLAY of no server, in a terminal: no complaint" sh -c '! grep -q "reachable\|Illegal" "$1"' - "$tmp/out11"
fi

# Recordings and screenshots only under a name whose extension says what is written.
"$bin" --display none --fps 0 --frames 1 --record "$tmp/x.png" >/dev/null 2>"$tmp/err12"
check "recording named .png: status 2" test $? -eq 2
check "recording named .png: says what is allowed" grep -q "expected a file name ending in .gif" "$tmp/err12"
check "recording named .png: nothing written" test ! -e "$tmp/x.png"

# Wrong options: a clear message and status 2; an unwritable screenshot fails before starting.
"$bin" --fps fast >/dev/null 2>"$tmp/err4"
check "wrong option: status 2" test $? -eq 2
check "wrong option: message" grep -q 'starlit-advert: ' "$tmp/err4"
"$bin" --display none --fps 0 --frames 1 --screenshot /nonexistent-dir/x.png >"$tmp/out5" 2>"$tmp/err5"
check "unwritable screenshot: status 2" test $? -eq 2
check "unwritable screenshot: nothing shown" test ! -s "$tmp/out5"
"$bin" --help >"$tmp/help"
check "help: status 0" test $? -eq 0
check "help lists --display" grep -q -- '--display' "$tmp/help"

# The same seed gives the same frames; another seed another sky.
for seed in 5 5 6; do
    "$bin" --display none --fps 0 --frames 300 --seed $seed --screenshot "$tmp/seed-$seed-$RANDOM.png" >/dev/null </dev/null
done
shots=("$tmp"/seed-5-*.png)
check "same seed, same frame" cmp -s "${shots[0]}" "${shots[1]}"
check "another seed, another sky" sh -c "! cmp -s '${shots[0]}' $tmp/seed-6-*.png"

# A recording: a GIF under its name only when complete; an unwritable path fails at once.
"$bin" --display none --fps 0 --frames 140 --record "$tmp/advert.gif" >/dev/null </dev/null
check "record: status 0" test $? -eq 0
check "record: a GIF89a" test "$(head -c 6 "$tmp/advert.gif")" = GIF89a
check "record: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0
"$bin" --display none --fps 0 --frames 1 --record /proc/advert.gif >"$tmp/out9" 2>"$tmp/err9" </dev/null
check "unwritable recording: status 2" test $? -eq 2
check "unwritable recording: says why" grep -q '^starlit-advert: --record: cannot write /proc/advert.gif' "$tmp/err9"
check "unwritable recording: nothing shown" test ! -s "$tmp/out9"

# SIGTERM ends the animation as a key does: the exit screen, status 0 (not the timeout's 124).
# ends_on_sigterm NAME OPTIONS...
ends_on_sigterm() {
    local name=$1; shift
    timeout 10 "$bin" --display none "$@" >"$tmp/out-term" 2>&1 </dev/null &
    local pid=$!
    eventually child_catches $pid TERM
    kill -TERM $pid
    wait $pid
    check "$name: status 0" test $? -eq 0
    check "$name: exit screen" cmp -s "$tmp/out-term" "$tmp/expected"
}
ends_on_sigterm "SIGTERM"
# A long frame interval does not hold up the ending signals: the sleep ends at once.
ends_on_sigterm "SIGTERM during a long frame interval" --fps 0.001 --frames 3

# Standard output closed at start: no file takes its place, so the exit screen never lands in the
# recording.
timeout 20 "$bin" --display none --fps 0 --frames 50 --record "$tmp/closed.gif" >&- 2>"$tmp/err11" </dev/null
check "standard output closed: status 0" test $? -eq 0
check "standard output closed: the recording ends as a GIF does" test "$(tail -c 1 "$tmp/closed.gif" | od -An -tx1 | tr -d ' ')" = 3b
check "standard output closed: no exit screen inside the recording" sh -c "! grep -q 'STARLIT COVE' '$tmp/closed.gif'"

# A reader that closes early (| head -c 0) costs neither the recording nor the screenshot.
{ timeout 20 "$bin" --display none --fps 0 --frames 3000 --record "$tmp/piped.gif" --screenshot "$tmp/piped.png" \
      </dev/null 2>"$tmp/err12"; echo $? >"$tmp/status12"; } | head -c 0
check "standard output closed early: usual status" test "$(cat "$tmp/status12")" = 0
check "standard output closed early: the recording is complete" test "$(tail -c 1 "$tmp/piped.gif" | od -An -tx1 | tr -d ' ')" = 3b
check "standard output closed early: the screenshot is written" test -s "$tmp/piped.png"
check "standard output closed early: nothing on standard error" test ! -s "$tmp/err12"
check "standard output closed early: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0

finish
