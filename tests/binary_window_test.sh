#!/bin/bash
# The real binary in a window: under an Xvfb of its own, a key sent with xdotool ends the
# advert; status 0 and the exit screen on standard output. Also a screenshot of the window.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool import
tmp=$(mktemp -d)

# Xvfb picks a free display number and tells it on a descriptor.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
read -r -t 10 number <&3 || { echo "FAILED: Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=:$number

timeout 60 "$bin" --display window >"$tmp/out" 2>"$tmp/err" </dev/null &
advert=$!
window=$(timeout 10 xdotool search --sync --name '^The Starlit Cove BBS$' | head -1)
check "window appears with its title" test -n "$window"
if [ -n "$window" ]; then
    geometry=$(xdotool getwindowgeometry "$window" | grep Geometry | awk '{print $2}')
    check "window is 960x720 (4:3)" test "$geometry" = 960x720
    sleep 0.5
    import -window "$window" "$tmp/window.png" 2>/dev/null
    check "window screenshot taken" test -s "$tmp/window.png"
    [ -n "${KEEP_WINDOW_SHOT:-}" ] && cp "$tmp/window.png" "$KEEP_WINDOW_SHOT"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    # Shift, Ctrl or Alt alone put nothing in the keyboard buffer: the advert goes on.
    xdotool key --window "$window" shift ctrl alt
    sleep 0.5
    check "Shift, Ctrl and Alt alone do not end it" kill -0 $advert
    xdotool key --window "$window" "${END_KEY:-q}" 2>/dev/null  # the window may be gone before the key is up
fi
for _ in $(seq 50); do kill -0 $advert 2>/dev/null || break; sleep 0.1; done
if kill -0 $advert 2>/dev/null; then
    check "a key ends the advert" false
    kill $advert
fi
wait $advert
status=$?
check "status 0" test $status -eq 0
expected_exit_screen >"$tmp/expected"
check "exit screen on standard output" cmp -s "$tmp/out" "$tmp/expected"
check "nothing on standard error" test ! -s "$tmp/err"
[ -s "$tmp/err" ] && cat "$tmp/err"

finish
