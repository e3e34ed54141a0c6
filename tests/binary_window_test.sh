#!/bin/bash
# The real binary in a window: under an Xvfb of its own, a key sent with xdotool ends the
# advert; status 0 and the exit screen on standard output. A screenshot of the window equals the
# golden frame enlarged by the window's own rule (ENLARGED: tests/enlarged_golden.cpp).
set -u
bin=$1
enlarged=$2
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool import
xvfb=
test_folder
start_xvfb

timeout 60 "$bin" --display window >"$tmp/out" 2>"$tmp/err" </dev/null &
advert=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^The Starlit Cove BBS$' | head -1)
check "window appears with its title" test -n "$window"
# Its class is the desktop entry's StartupWMClass and it carries its own icon, so that docks
# group it with its entry and show that icon.
if [ -n "$window" ] && command -v xprop >/dev/null; then
    entry_class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../data/org.starlitcove.StarlitAdvert.desktop")
    check "the desktop entry names the window's class" test -n "$entry_class"
    check "WM_CLASS is the entry's StartupWMClass ($entry_class)" \
        sh -c 'xprop -id "$1" WM_CLASS | grep -qF "= \"$2\", \"$2\""' - "$window" "$entry_class"
    icon=$(timeout 20 xprop -id "$window" -notype _NET_WM_ICON 2>/dev/null | head -c 200)
    check "_NET_WM_ICON carries a 48x48 icon" grep -qF 'Icon (48 x 48)' <<<"$icon"
fi
if [ -n "$window" ]; then
    geometry=$(xdotool getwindowgeometry "$window" | grep Geometry | awk '{print $2}')
    check "window is 960x720 (4:3)" test "$geometry" = 960x720
    check "window screenshot taken" eventually window_drawn "$window"
    [ -n "${KEEP_WINDOW_SHOT:-}" ] && cp "$tmp/window.png" "$KEEP_WINDOW_SHOT"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    # Shift, Ctrl or Alt alone put nothing in the keyboard buffer: the advert goes on.
    xdotool key --window "$window" shift ctrl alt
    # Two frames on, the keys were taken: it still runs.
    runs_on() { window_draws_on "$window" && kill -0 "$advert"; }
    check "Shift, Ctrl and Alt alone do not end it" runs_on
    xdotool key --window "$window" "${END_KEY:-q}" 2>/dev/null  # the window may be gone before the key is up
fi
if ! wait_for_exit "$advert" 5; then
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

# The window's pixels. At a frame every 31.7 years the window keeps showing the first frame of
# the golden run; SIGTERM ends it as a key does. On a server of its own: no key is sent here.
stop_xvfb
start_xvfb
"$enlarged" 1 960 720 >"$tmp/expected.rgb"
timeout 60 "$bin" --display window --seed 1234.5 --fps 1e-9 >/dev/null 2>"$tmp/err" </dev/null &
advert=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^The Starlit Cove BBS$' | head -1)
# (import with no window waits for a click on one: none found is a failure, not a wait.)
shows_golden() {
    [ -n "$window" ] && import -window "$window" -depth 8 "rgb:$tmp/shown.rgb" 2>/dev/null &&
        cmp -s "$tmp/shown.rgb" "$tmp/expected.rgb"
}
check "the window shows golden frame 1 enlarged by the window's rule, pixel for pixel" eventually shows_golden
shows_golden || cmp -l "$tmp/shown.rgb" "$tmp/expected.rgb" | wc -l | sed 's/^/bytes that differ: /'
check "the still window goes on until it is stopped" kill -0 $advert
kill -TERM $advert
wait $advert
status=$?
check "SIGTERM ends the still window: status 0" test $status -eq 0
[ $status -eq 0 ] || { echo "status $status"; cat "$tmp/err"; }

finish
