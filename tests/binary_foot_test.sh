#!/bin/bash
# Sixel in a real foot, the Wayland terminal, inside weston (its X11 back end, in an Xvfb of its
# own). The advert chooses sixel by foot's answers and, as foot stacks images, sends the first
# whole and then only the pixels that changed. Stopped after a few hundred such images, foot
# shows a whole frame of the run, every pixel within sixel's rounding (FIND:
# tests/find_frame.cpp); SIGTERM then ends the advert with nothing on standard error.
set -u
bin=$1
find_frame=$2
source "$(dirname "$0")/lib.sh"
require Xvfb weston foot weston-screenshooter xdotool convert python3
tmp=$(mktemp -d)

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1400x950x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
compositor=
term=
advert=
cleanup() {
    [ -n "$advert" ] && kill -CONT "$advert" 2>/dev/null && kill "$advert" 2>/dev/null
    [ -n "$term" ] && kill "$term" 2>/dev/null
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
    kill $xvfb 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
read -r -t 10 number <&3 || { echo "FAILED: Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=:$number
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
timeout 90 foot -W 160x50 sh -c 'echo $$ >"$1/pid"; exec "$2" --display terminal --seed 1234.5 2>"$1/err"' \
    sh "$tmp" "$bin" >"$tmp/foot.log" 2>&1 &
term=$!
check "the advert starts in foot" eventually test -s "$tmp/pid"
advert=$(cat "$tmp/pid")
sleep 4  # a few hundred frames: how they stack is what is looked at

# The picture: the box of pure black (foot's own background is not) below weston's panel.
cut_out() {
    python3 - "$1" "$2" "$3" <<'PY'
import sys
shot, width, height = sys.argv[1], 1400, 950
d = open(shot, "rb").read()
xs, ys = [], []
for y in range(40, height):
    row = d[3 * y * width:3 * (y + 1) * width]
    for x in range(width):
        if row[3 * x:3 * x + 3] == b"\0\0\0":
            xs.append(x), ys.append(y)
if not xs:
    sys.exit(1)
x0, y0, w, h = min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
open(sys.argv[2], "wb").write(b"".join(d[3 * (y * width + x0):3 * (y * width + x0 + w)] for y in range(y0, y0 + h)))
open(sys.argv[3], "w").write(f"{w} {h} +{x0}+{y0}\n")
PY
}
shows_a_frame() {
    kill -STOP "$advert"
    sleep 0.5  # foot draws what it was sent before the stop
    rm -f "$tmp"/wayland-screenshot-*.png
    (cd "$tmp" && weston-screenshooter) >/dev/null 2>&1
    local shot
    shot=$(ls "$tmp"/wayland-screenshot-*.png 2>/dev/null | head -1)
    [ -n "$shot" ] && convert "$shot" -depth 8 "rgb:$tmp/shot.rgb" && cut_out "$tmp/shot.rgb" "$tmp/picture.rgb" "$tmp/box" ||
        { kill -CONT "$advert"; return 1; }
    read -r w h at <"$tmp/box"
    echo "the picture: ${w}x${h} at $at"
    "$find_frame" "$tmp/picture.rgb" "$w" "$h" 1000 >"$tmp/found" && { cat "$tmp/found"; return 0; }
    cat "$tmp/found"
    kill -CONT "$advert"  # stopped while an image was on its way: look again a little later
    sleep 0.2
    return 1
}
check "foot shows a whole frame of the run after hundreds of stacked images" within 5 shows_a_frame
[ -n "${KEEP_FOOT_SHOT:-}" ] && cp "$tmp"/wayland-screenshot-*.png "$KEEP_FOOT_SHOT" 2>/dev/null

kill -CONT "$advert"
kill -TERM "$advert"
wait $term
check "SIGTERM ends it in foot: nothing on standard error" test ! -s "$tmp/err"
[ -s "$tmp/err" ] && cat "$tmp/err"
advert=
term=
finish
