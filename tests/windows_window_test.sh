#!/bin/bash
# The Windows window and screensaver under Wine, in an Xvfb and a Wine prefix of the test's own
# (BUILD: the Windows build of the windows_build fixture). The window shows golden frame 1
# enlarged by the window's rule, pixel for pixel, at its size, resized and full screen (Alt+Enter
# and back); Shift, Ctrl and Alt alone do not end it, a key and Alt+F4 do, with status 0 and the
# exit screen on standard output; at 70 frames a second it sleeps between frames, and goes on
# while its menu is open and while it is moved; started as the Start menu starts it, the exit
# screen shows in a message box (and what it says on standard error in one of its own). The
# screensaver: /s covers every monitor and ends on a key, a click or a move of the mouse but not on
# a jiggle; /p draws inside the window it is given and ends when that goes; /c shows its box; a
# wrong argument says so.
set -u
build=$1 enlarged=$2
source "$(dirname "$0")/lib.sh"
require wine wineserver Xvfb xdotool import xwininfo x86_64-w64-mingw32-g++-posix
exe=$build/starlit-advert.exe scr=$build/starlit-advert.scr
for program in "$exe" "$scr" "$build/starlit-virtual-keys-test.exe" "$build/starlit-preview-parent.exe" "$build/starlit-start-from-menu.exe"; do
    if [ ! -f "$program" ]; then
        echo "skipped: $program was not built (the windows_build fixture builds it where its tools are)"
        exit 77
    fi
done

# Wine: a prefix of the test's own, no Mono or Gecko asked for, no menu entries made in HOME.
test_folder stop_wine
use_wine
export HOME=$tmp/home WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
start_xvfb 1280x1024
if ! timeout 180 wine wineboot -i >"$tmp/wineboot.log" 2>&1; then
    cat "$tmp/wineboot.log"
    echo "FAILED: the Wine prefix was not made"
    exit 1
fi
# win PATH: the Windows name of a file of the test's.
win() { printf 'Z:%s' "${1//\//\\}"; }
# A new X server for a run: Wine's processes of the last one ended first (its desktop process
# holds the old server), and no key of one run reaches the next.
new_xvfb() {
    timeout 20 wineserver -k 2>/dev/null
    stop_xvfb
    start_xvfb "$@"
}
# find_window [SIZE]: the window titled "The Starlit Cove BBS", shown (of SIZE, as WxH, when
# given), in $window.
find_window() {
    local id
    window=
    for id in $(xdotool search --onlyvisible --name '^The Starlit Cove BBS$' 2>/dev/null); do
        if [ -z "${1:-}" ] || [ "$(size_of "$id")" = "$1" ]; then window=$id; return 0; fi
    done
    return 1
}
size_of() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# sized SIZE: $window is of SIZE now (looked at on each call: a retry of `test "$(size_of ...)"`
# would retry the size read once, before the window changed).
sized() { [ "$(size_of "$window")" = "$1" ]; }
# press KEY...: the keys, typed into $window (focused first: Wine takes keys of the focused window).
press() { xdotool windowfocus --sync "$window" 2>/dev/null; xdotool key "$@" 2>/dev/null; }
# shows PICTURE WIDTH HEIGHT TOP: the screenshot of $window is PICTURE (raw RGB, WIDTH wide) from
# row TOP, black above and below it.
shows() {
    import -window "$window" -depth 8 "rgb:$tmp/shown.rgb" 2>/dev/null || return 1
    python3 - "$tmp/shown.rgb" "$@" <<'PY'
import sys
shown, expected = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
width, height, top = (int(a) for a in sys.argv[3:6])
row = width * 3
picture = shown[top * row:top * row + len(expected)]
sys.exit(0 if picture == expected and not any(shown[:top * row]) and not any(shown[top * row + len(expected):]) else 1)
PY
}
# ended PID SECONDS: the program ended within SECONDS; its status in $status.
ended() {
    status=
    wait_for_exit "$1" "$2" || return 1
    wait "$1"
    status=$?
}

check "the key rule's cases (virtual keys, typed characters, Alt+Enter)" timeout 60 wine "$build/starlit-virtual-keys-test.exe"

# The window at frame 1 of the golden run, kept there (a frame every 31.7 years).
"$enlarged" 1 960 720 >"$tmp/960.rgb"
"$enlarged" 1 800 600 >"$tmp/800.rgb"
"$enlarged" 1 1280 960 >"$tmp/1280.rgb"
timeout 120 wine "$exe" --display window --seed 1234.5 --fps 1e-9 >"$tmp/out" 2>"$tmp/err" </dev/null &
advert=$!
check "the window appears with its title" within 300 find_window
check "its inside is 960x720 (--scale 3, 4:3)" test "$(size_of "$window")" = 960x720
check "it shows golden frame 1 enlarged by the window's rule, pixel for pixel" eventually shows "$tmp/960.rgb" 960 720 0
xdotool windowsize "$window" 800 700 2>/dev/null
check "resized to 800x700: the frame at 800x600 in its middle, black above and below" eventually shows "$tmp/800.rgb" 800 700 50
press shift ctrl alt
sleep 1
check "Shift, Ctrl and Alt alone do not end it" kill -0 "$advert"
press alt+Return
check "Alt+Enter: full screen, 1280x1024" within 100 sized 1280x1024
check "full screen: the frame at 1280x960, letterboxed" eventually shows "$tmp/1280.rgb" 1280 1024 32
press alt+Return
check "Alt+Enter again: the window as it was, 800x700" within 100 sized 800x700
check "and its picture" eventually shows "$tmp/800.rgb" 800 700 50
check "Alt+Enter is no key for the advert: it still runs" kill -0 "$advert"
press q
check "a key ends it" ended "$advert" 20
check "status 0" test "$status" = 0
expected_exit_screen >"$tmp/expected"
check "the exit screen on standard output" cmp -s "$tmp/out" "$tmp/expected"
check "nothing on standard error" test ! -s "$tmp/err" || cat "$tmp/err"

# --fullscreen, at 70 frames a second: the whole screen, and the CPU asleep between frames.
new_xvfb 1280x1024
timeout 120 wine "$exe" --display window --fullscreen >/dev/null 2>"$tmp/err" </dev/null &
advert=$!
check "--fullscreen: the window covers the screen" within 300 find_window 1280x1024
# The program's own process: timeout's child, which Wine's loader became.
program=$(pgrep -P "$advert" | head -1)
ticks() { awk '{print $14 + $15}' "/proc/$program/stat" 2>/dev/null || echo 0; }
before=$(ticks)
sleep 4
used=$(( $(ticks) - before ))
check "at 70 frames a second it sleeps between frames: $used ticks of $(getconf CLK_TCK) a second in 4 seconds" \
    test "$used" -lt $((2 * $(getconf CLK_TCK)))
check "the picture moves on" window_draws_on "$window"
# While the window's menu is open, and while it is moved (Windows holds the window's messages in
# a loop of its own for both, as for a drag with the mouse), the advert goes on.
press alt+Return
check "Alt+Enter from --fullscreen: the window, 960x720" within 100 sized 960x720
left() { xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X:/ {print $4}'; }
was=$(left)
press alt+space
check "its menu open (Alt+Space): the picture moves on" window_draws_on "$window"
xdotool key m Right Right Right 2>/dev/null
moved() { [ "$(left)" != "$was" ]; }
check "moved with the keyboard (its menu's Move): the window moves" eventually moved
check "and while it is moved, the picture moves on" window_draws_on "$window"
xdotool key Return 2>/dev/null
check "the menu and the move are no keys for the advert: it still runs" kill -0 "$advert"
press alt+F4
check "Alt+F4 closes it" ended "$advert" 20
check "closing it ends it as a key does: status 0" test "$status" = 0

# Started as the Start menu starts it: the console Windows makes for it is let go, and the exit
# screen shows in a message box once the window is closed.
new_xvfb 1280x1024
timeout 120 wine "$build/starlit-start-from-menu.exe" "$(win "$exe")" --seed 1234.5 --fps 1e-9 >"$tmp/out" 2>"$tmp/err" </dev/null &
advert=$!
check "from the menu: the window appears" within 300 find_window 960x720
press x
box_shown() { find_window && [ "$(size_of "$window")" != 960x720 ]; }
check "from the menu: a message box follows the window" within 200 box_shown
# Each look finds the box again and is bounded by itself: on a loaded machine import was seen to
# hang on the window first taken as the box, try after try, until the test's own bound ended it.
box_drawn() {
    box_shown && timeout 5 "$(type -P import)" -window "$window" "$tmp/box.png" 2>/dev/null &&
        [ "$(identify -format %k "$tmp/box.png")" -gt 2 ]
}
check "the box shows the board's name and number: lit pixels in it" eventually box_drawn
press Return
check "its OK ends the program: status 0" ended "$advert" 20
check "status 0 from the menu" test "$status" = 0

# Started from the menu with an option it refuses: what it says would close with its console
# unread, so it shows in a box too (an error box of its own: no window came before it). In an X
# server and Wine session of its own, as each run here: nothing of the last run's is left to
# take the keys or stand for the box.
new_xvfb 1280x1024
timeout 120 wine "$build/starlit-start-from-menu.exe" "$(win "$exe")" --frames many >"$tmp/out" 2>"$tmp/err" </dev/null &
advert=$!
error_box() { find_window && box_drawn; }
check "from the menu, a refused option: a box says why" within 300 error_box ||
    { xdotool search --name . getwindowname %@ 2>/dev/null; cat "$tmp/out" "$tmp/err"; }
press Return
check "its OK ends the program" ended "$advert" 20
check "with the status of a refused option, 2" test "$status" = 2 || echo "status $status"

# The screensaver, full screen on two monitors (Xinerama's two heads; Xvfb lays both at 0,0).
# saver_ends NAME ACTION...: /s shows a window over each monitor, and ACTION ends it, status 0.
saver_ends() {
    local name=$1
    shift
    new_xvfb 640x480 +xinerama -extension RANDR -screen 1 800x600x24
    timeout 120 wine "$scr" /s >"$tmp/out" 2>"$tmp/err" </dev/null &
    saver=$!
    both_monitors() { find_window 640x480 && find_window 800x600; }
    check "/s ($name): a window over each monitor, 640x480 and 800x600" within 300 both_monitors
    check "/s ($name): it draws" eventually window_drawn "$window"
    # Where the mouse rests, then a jiggle of it.
    xdotool mousemove 300 200 2>/dev/null
    sleep 0.5
    xdotool mousemove_relative 2 2 2>/dev/null
    sleep 1
    check "/s ($name): a jiggle of the mouse does not end it" kill -0 "$saver"
    xdotool "$@" 2>/dev/null
    check "/s: $name ends it" ended "$saver" 20
    check "/s: $name: status 0, nothing printed" sh -c '[ "$1" = 0 ] && [ ! -s "$2" ]' - "$status" "$tmp/out"
}
saver_ends "a key" key a
saver_ends "a click" click 1
saver_ends "a move of the mouse" mousemove_relative 40 0

# The preview inside a window the test makes, as the settings dialog hands one over.
new_xvfb 1280x1024
rm -f "$tmp/close"
: >"$tmp/parent"  # there before the background run opens it, for the first look
timeout 120 wine "$build/starlit-preview-parent.exe" 200 160 "$(win "$tmp/close")" >"$tmp/parent" 2>/dev/null </dev/null &
parent=$!
handle_written() { [ -n "$(tr -d '\r\n' <"$tmp/parent")" ]; }
check "the preview's parent window is open" within 300 handle_written
handle=$(tr -d '\r\n' <"$tmp/parent")
timeout 120 wine "$scr" /p "$handle" >"$tmp/out" 2>"$tmp/err" </dev/null &
saver=$!
sleep 3
check "/p $handle: the preview runs inside it" kill -0 "$saver"
touch "$tmp/close"
check "/p: the parent's going ends the preview" ended "$saver" 20
check "/p: its window filled the parent's inside, 200x160" grep -q '^child org.starlitcove.StarlitAdvert.Saver 200x160' "$tmp/parent"
check "/p: status 0, nothing printed" sh -c '[ "$1" = 0 ] && [ ! -s "$2" ]' - "$status" "$tmp/out"
wait "$parent" 2>/dev/null
timeout 60 wine "$scr" "/p:$handle" >/dev/null 2>"$tmp/err" </dev/null
status=$?
check "/p:HANDLE of a window that is gone: status 1, says why" sh -c '[ "$1" = 1 ] && grep -q "is no window" "$2"' - "$status" "$tmp/err" ||
    cat "$tmp/err"

# Its settings and a wrong argument: a box each, whose OK ends it.
box_ends() {
    local name=$1 wanted=$2
    shift 2
    timeout 120 wine "$scr" "$@" >/dev/null 2>&1 </dev/null &
    saver=$!
    check "$name: a box titled with the board's name" within 300 find_window
    press Return
    ended "$saver" 20
    check "$name: its OK ends it, status $wanted" test "${status:-still running}" = "$wanted"
}
box_ends "/c" 0 /c
box_ends "no argument" 0
box_ends "/x, which is no screensaver's argument" 2 /x

finish
