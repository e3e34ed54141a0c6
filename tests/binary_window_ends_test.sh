#!/bin/bash
# The real binary in a window, under Xvfb servers of its own: every way the window goes away ends
# the advert as a key does (status 0, the exit screen, the recording committed); --fullscreen
# covers a screen with no window manager; a --scale too large for the desktop is reduced;
# Alt+Enter switches between window and full screen without ending the advert. Then the same
# under a window manager, whose frame counts when the scale is fitted to the desktop, where a
# window closed from outside ends it too, every time, and SIGTERM within a second.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool import convert xprop xwininfo openbox
tmp=$(mktemp -d)
servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null; done; rm -rf "$tmp"' EXIT

# start_server [SIZE]: a server of its own (start_xvfb), among those the end stops.
start_server() {
    start_xvfb "$@"
    servers+=("$xvfb")
}

# The window manager names itself and has laid out the desktop; it has framed the window.
desktop_laid_out() { xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null | grep -q CARDINAL; }
framed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; }

# start_advert ARGS...: the advert in a window, its pid in $advert and its window in $window.
start_advert() {
    timeout 60 "$bin" --display window --seed 1234.5 "$@" >"$tmp/out" 2>"$tmp/err" </dev/null &
    advert=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^The Starlit Cove BBS$' | head -1)
    check "a window opens (${*:-no options})" test -n "$window"
}

geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}'; }
geometry_is() { test "$(geometry)" = "$1"; }

# ended_like_a_key WHAT: the advert has ended with status 0 and the exit screen.
ended_like_a_key() {
    local what=$1
    if ! wait_for_exit "$advert" 5; then
        check "$what: the advert ends" false
        kill $advert
        wait_for_exit "$advert" 1 || pkill -KILL -P $advert  # the program, if SIGTERM did not end it either
    fi
    wait $advert
    check "$what: status 0" test $? -eq 0
    check "$what: exit screen on standard output" cmp -s "$tmp/out" "$tmp/expected"
}
expected_exit_screen >"$tmp/expected"

start_server
# Another client destroys the window.
start_advert
xdotool windowclose "$window"
ended_like_a_key "windowclose"
check "windowclose: nothing on standard error" test ! -s "$tmp/err"
cat "$tmp/err"

# Alt+Enter in the window, and what its size is then: alt_enter NAME GEOMETRY.
alt_enter() {
    xdotool key --window "$window" alt+Return
    check "$1" eventually geometry_is "$2"
}

# Full screen with no window manager: the window covers the screen and the picture is
# letterboxed across it (1280x960 in 1280x1024: a black band of 32 rows above and below).
start_advert --fullscreen --frames 1400 --fps 140
check "fullscreen: the window covers the screen" eventually geometry_is 1280x1024
band() { convert "$tmp/full.png" -crop "$1" +repage -format '%[fx:maxima]' info:; }
# Once the message below the logo has arrived (frame 200), the picture reaches the bottom quarter.
reaches_bottom() { import -window root "$tmp/full.png" 2>/dev/null && test "$(band 1280x240+0+752)" != 0; }
eventually reaches_bottom
check "fullscreen: black above the picture" test "$(band 1280x32+0+0)" = 0
check "fullscreen: black below the picture" test "$(band 1280x32+0+992)" = 0
check "fullscreen: the picture reaches the right quarter" test "$(band 320x960+960+32)" != 0
check "fullscreen: the picture reaches the bottom quarter" test "$(band 1280x240+0+752)" != 0
# Alt+Enter: back to the window, and to full screen again; the advert goes on.
alt_enter "Alt+Enter: a window of 960x720" 960x720
alt_enter "Alt+Enter again: full screen" 1280x1024
check "Alt+Enter does not end the advert" kill -0 $advert
xdotool key --window "$window" q 2>/dev/null
ended_like_a_key "fullscreen"

# A scale larger than the desktop: the largest that fits, and one line saying so.
start_advert --scale 16
check "scale 16: reduced to 1280x960" test "$(geometry)" = 1280x960
xdotool key --window "$window" q 2>/dev/null
ended_like_a_key "scale 16"
check "scale 16: one line on standard error" test "$(wc -l <"$tmp/err")" -eq 1
check "scale 16: says what it uses" grep -q '^starlit-advert: --scale 16 does not fit the desktop (1280x1024): using --scale 4$' "$tmp/err"

# The X server goes away while the advert records: ends as a key does, the recording committed.
start_advert --record "$tmp/lost.gif"
kill "$xvfb"
ended_like_a_key "server lost"
check "server lost: nothing on standard error" test ! -s "$tmp/err"
cat "$tmp/err"
check "server lost: the recording is a GIF" test "$(head -c 6 "$tmp/lost.gif" 2>/dev/null)" = GIF89a
check "server lost: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0

# A window manager whose frame adds 25 rows: at 1280x980, --scale 4 (1280x960) would put the frame
# partly off the screen, so the window is 960x720 and the frame lies within the screen.
start_server 1280x980
openbox >"$tmp/openbox.log" 2>&1 &
servers+=("$!")
# Started once it names itself and has laid out the desktop.
eventually desktop_laid_out
start_advert --scale 4
check "window manager, scale 4: reduced to 960x720" test "$(geometry)" = 960x720
eventually framed
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d , | awk '{print $3, $4, $5, $6}')
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
check "window manager, scale 4: the frame within the screen" \
    test $((x - left)) -ge 0 -a $((y - top)) -ge 0 -a $((x + 960 + right)) -le 1280 -a $((y + 720 + bottom)) -le 980
check "window manager, scale 4: says what it uses" grep -q 'using --scale 3$' "$tmp/err"
# Full screen through the window manager, and back with Alt+Enter.
alt_enter "window manager, Alt+Enter: full screen" 1280x980
alt_enter "window manager, Alt+Enter again: the window" 960x720
xdotool key --window "$window" q 2>/dev/null
ended_like_a_key "window manager"

# Closed from outside under the window manager, six times: the window's close never waits for
# the server or the window manager (it once waited, in some tries and not others, for an unmap
# notice that never came), and the recording is complete each time. On a server of its own: after
# the key sent above, the server may repeat it into every window that opens.
start_server 1280x980
openbox >"$tmp/openbox.log" 2>&1 &
servers+=("$!")
eventually desktop_laid_out
for try in 1 2 3 4 5 6; do
    start_advert --record "$tmp/wm-$try.gif"
    xdotool windowclose "$window"
    ended_like_a_key "window manager, windowclose, try $try"
    check "window manager, windowclose, try $try: the recording is a GIF" test "$(head -c 6 "$tmp/wm-$try.gif" 2>/dev/null)" = GIF89a
done
check "window manager, windowclose: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0

# SIGTERM to the program under the window manager: ended as a key does, within a second.
start_advert
program=$(pgrep -P "$advert")
kill -TERM "$program"
check "window manager, SIGTERM: ended within a second" wait_for_exit "$program" 1
ended_like_a_key "window manager, SIGTERM"

finish
