#!/bin/bash
# Sixel in a real foot, the Wayland terminal, inside weston (its X11 back end, in an Xvfb of its
# own). The advert chooses sixel by foot's answers and, as foot stacks images, sends the first
# whole and then only the pixels that changed. Stopped after a few hundred such images, foot
# shows a whole frame of the run, every pixel within sixel's rounding (FIND:
# tests/find_frame.cpp), in the monitor's black from edge to edge of foot's cells though foot's
# own background is white; SIGTERM then ends the advert with nothing on standard error.
set -u
bin=$1
find_frame=$2
source "$(dirname "$0")/lib.sh"
require Xvfb weston foot weston-screenshooter xdotool convert python3
tmp=$(mktemp -d)

xvfb=
compositor=
term=
advert=
trap stop_terminal_test EXIT
start_xvfb 1400x950
mkdir -m 700 "$tmp/run"
export XDG_RUNTIME_DIR=$tmp/run WAYLAND_DISPLAY=starlit-$$

# --debug lets weston-screenshooter take the screen.
timeout 90 weston --backend=x11-backend.so --socket="$WAYLAND_DISPLAY" --width=1400 --height=950 --use-pixman \
    --debug >"$tmp/weston.log" 2>&1 &
compositor=$!
check "weston starts" eventually test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
# Weston draws its pointer where the X pointer is, in the middle at first, and its screenshots
# show it: off to the bottom right corner with it, away from the picture.
check "the pointer out of the way" eventually xdotool mousemove 1399 949
# A light theme, and no padding around the cells, which are then the window below its title bar
# (drawn in the foreground's colour: a grey, not black).
timeout 90 foot -o colors.background=ffffff -o colors.foreground=404040 -o pad=0x0 -W 160x50 sh -c 'echo $$ >"$1/pid"; exec "$2" --display terminal --seed 1234.5 2>"$1/err"' \
    sh "$tmp" "$bin" >"$tmp/foot.log" 2>&1 &
term=$!
check "the advert starts in foot" eventually test -s "$tmp/pid"
advert=$(cat "$tmp/pid")
sleep 4  # a few hundred frames: how they stack is what is looked at

# The picture: weston's screenshot of the screen, and in it foot's cells, the box of pure black
# below weston's panel (foot's own background is white), in which the picture is cut out where the
# program places it, every other pixel black (picture_in_black in tests/lib.sh).
cut_out() {
    rm -f "$tmp"/wayland-screenshot-*.png
    (cd "$tmp" && weston-screenshooter) >/dev/null 2>&1
    local shot
    shot=$(ls "$tmp"/wayland-screenshot-*.png 2>/dev/null | head -1)
    [ -n "$shot" ] && convert "$shot" -depth 8 "rgb:$tmp/shot.rgb" || return 1
    python3 - "$tmp/shot.rgb" "$tmp/cells" <<'PY'
import sys
width, height = 1400, 950
d = open(sys.argv[1], "rb").read()
xs, ys = [], []
for y in range(40, height):
    row = d[3 * y * width:3 * (y + 1) * width]
    for x in range(width):
        if row[3 * x:3 * x + 3] == b"\0\0\0":
            xs.append(x), ys.append(y)
if not xs:
    sys.exit(1)
open(sys.argv[2], "w").write(f"{min(xs)} {min(ys)} {max(xs) - min(xs) + 1} {max(ys) - min(ys) + 1}\n")
PY
    local x y w h
    read -r x y w h <"$tmp/cells"
    picture_in_black "$tmp/shot.rgb" 1400 "$x" "$y" "$w" "$h" 160 50
}
check "foot shows a whole frame of the run after hundreds of stacked images" within 5 stopped_shows_a_frame "$advert" cut_out "$find_frame"
[ -n "${KEEP_FOOT_SHOT:-}" ] && cp "$tmp"/wayland-screenshot-*.png "$KEEP_FOOT_SHOT" 2>/dev/null

ends_in_terminal foot
finish
