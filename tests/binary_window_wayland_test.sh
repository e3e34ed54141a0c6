#!/bin/bash
# The window under a Wayland compositor with no X server: a headless sway of the test's own, run
# as an unprivileged user (nobody) with a runtime folder the test made for it. The window is a
# Wayland one, 960x720, its pixels (grim) a whole frame of the golden run enlarged by the window's
# rule; at an output scale of 2 the picture is in the output's own pixels (1280x960 of them, each a
# frame's pixel as the rule enlarges it, none doubled by the compositor), and so at fractional
# scales, full screen and when the scale changes under it; Alt+Enter makes it full screen and back
# (wtype); a key ends it with status 0 and the exit screen; auto opens the window there, where no
# terminal is attached.
set -u
bin=$1
find_frame=$2
source "$(dirname "$0")/lib.sh"
require sway grim wtype swaymsg setpriv python3
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
user=nobody
id "$user" >/dev/null 2>&1 || { echo "skipped: no user $user"; exit 77; }

sway_pid="" advert=""
stop_all() {
    [ -n "$advert" ] && kill "$advert" 2>/dev/null && wait "$advert" 2>/dev/null
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
}
test_folder stop_all
chmod 755 "$tmp"
runtime=$tmp/runtime
mkdir -m 700 "$runtime"
cat >"$tmp/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1280x1024 position 0 0 scale 1
default_border none
default_floating_border none
for_window [title="^The Starlit Cove BBS$"] floating enable
CONFIG
chmod 644 "$tmp/sway.config"
as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
if [ "$(id -u)" -eq 0 ]; then
    chown "$user" "$runtime"
else
    as_user=()  # already unprivileged: sway runs as this user
fi
env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${as_user[@]}" sway -c "$tmp/sway.config" >"$tmp/sway.log" 2>&1 &
sway_pid=$!
socket_ready() { ls "$runtime" | grep -q '^wayland-[0-9]*$' && ls "$runtime" | grep -q '^sway-ipc'; }
if ! within 100 socket_ready; then
    echo "FAILED: sway did not start"; cat "$tmp/sway.log"; exit 1
fi
export XDG_RUNTIME_DIR=$runtime
WAYLAND_DISPLAY=$(ls "$runtime" | grep '^wayland-[0-9]*$' | head -1)
SWAYSOCK=$runtime/$(ls "$runtime" | grep '^sway-ipc' | head -1)
export WAYLAND_DISPLAY SWAYSOCK
bounded() { timeout 20 "$@"; }
# The program's runs are bounded the same, each started as `timeout 20 "$bin" ... &` itself (not
# through the function, whose subshell would stand between the test and timeout): $advert is
# timeout, which hands a signal on to the program.

# The window's place and state in sway's tree: "X Y W H FULLSCREEN SHELL", or nothing.
window_rect() {
    bounded swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(n):
    if n.get("name") == "The Starlit Cove BBS" and n.get("pid"):
        r = n["rect"]; print(r["x"], r["y"], r["width"], r["height"], n.get("fullscreen_mode", 0), n.get("shell"))
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))'
}
window_shown() { test -n "$(window_rect)"; }
# Each run's window gone from sway's tree before the next starts, so that the next run's checks
# see its own.
window_gone() { test -z "$(window_rect)"; }
# shows_a_frame W H: the window's pixels, W by H of them, are a whole frame of the golden run.
shows_a_frame() {
    local x y w h rest
    read -r x y w h rest <<<"$(window_rect)"
    [ -n "${x:-}" ] || return 1
    bounded grim -g "$x,$y ${w}x$h" -t ppm "$tmp/shot.ppm" 2>/dev/null || return 1
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read().split(b"\n", 3); sys.stdout.buffer.write(d[3])' \
        "$tmp/shot.ppm" >"$tmp/shot.rgb"
    "$find_frame" "$tmp/shot.rgb" "$1" "$2" 100 >"$tmp/found" 2>&1
}

# The pixels: a frame a 31.7 years, so that the window keeps showing one of the first frames (the
# window's first events may end the first frame's wait).
timeout 20 "$bin" --display window --seed 1234.5 --fps 1e-9 >/dev/null 2>"$tmp/err" </dev/null &
advert=$!
check "the window appears under sway" within 100 window_shown
read -r x y w h full shell <<<"$(window_rect)"
check "it is a Wayland window (xdg_shell), not an X one" test "${shell:-}" = xdg_shell
check "it is 960x720 (4:3)" test "${w:-}x${h:-}" = 960x720
check "its pixels are a frame of the golden run enlarged by the window's rule" eventually shows_a_frame 960 720 ||
    cat "$tmp/found"
# SIGTERM to the program itself (timeout's child), as a session's end sends it.
kill -TERM "$(cat /proc/"$advert"/task/*/children)"; wait "$advert"; status=$?; advert=""
check "SIGTERM ends it: status 0, nothing on standard error" sh -c "test $status -eq 0 && test ! -s '$tmp/err'" || echo "status $status"
[ -s "$tmp/err" ] && cat "$tmp/err"
check "its window is gone" within 50 window_gone

# The pixels while it moves, four frames a second: each capture is one whole frame of the golden
# run, a later one than the first two, so that both buffers have been drawn in turn over what
# the other showed.
timeout 20 "$bin" --display window --seed 1234.5 --fps 4 >/dev/null 2>"$tmp/err" </dev/null &
advert=$!
check "moving: the window appears" within 100 window_shown
a_later_frame() { shows_a_frame 960 720 && read -r _ k <"$tmp/found" && test "$k" -ge "$1" && echo "$k" >"$tmp/frame"; }
sleep 1.5
check "moving: its pixels are a whole later frame of the golden run" eventually a_later_frame 4 || cat "$tmp/found"
first=$(cat "$tmp/frame" 2>/dev/null || echo 0)
check "moving: and a whole frame again later" within 100 a_later_frame $((first + 3)) || cat "$tmp/found"
kill -TERM "$advert"; wait "$advert"; advert=""
check "moving: its window is gone" within 50 window_gone

# Alt+Enter and a key, with auto: no terminal is attached, so only a window can show it.
timeout 20 "$bin" >"$tmp/out" 2>"$tmp/err" </dev/null &
advert=$!
check "auto opens the window under Wayland" within 100 window_shown
bounded swaymsg '[title="^The Starlit Cove BBS$"] focus' >/dev/null
sleep 0.5
bounded wtype -s 500 -M alt -k Return -m alt
full_screen() { read -r x y w h full shell <<<"$(window_rect)"; test "${full:-0}" -eq 1 && test "${w}x${h}" = 1280x1024; }
check "Alt+Enter: full screen" within 50 full_screen || window_rect
bounded wtype -s 500 -M alt -k Return -m alt
windowed() { read -r x y w h full shell <<<"$(window_rect)"; test "${full:-1}" -eq 0 && test "${w}x${h}" = 960x720; }
check "Alt+Enter again: the window, 960x720" within 50 windowed
check "Alt+Enter put nothing in the keyboard buffer: it runs on" kill -0 "$advert"
bounded wtype -s 500 q
if ! wait_for_exit "$advert" 5; then
    check "a key ends the advert" false
    kill "$advert"
fi
wait "$advert"; status=$?; advert=""
check "a key ends it: status 0" test "$status" -eq 0 || echo "status $status"
expected_exit_screen >"$tmp/expected"
check "the exit screen on standard output" cmp -s "$tmp/out" "$tmp/expected"
check "nothing on standard error" test ! -s "$tmp/err"
[ -s "$tmp/err" ] && cat "$tmp/err"
check "its window is gone" within 50 window_gone

# Output scales, whole and fractional, each with a logical size in whole pixels (so that the
# compositor and grim map logical coordinates onto pixels exactly): "RESOLUTION SCALE". The window,
# --scale 2, is 640x480 logical and its picture in the output's own pixels, 640x480 times the
# scale of them, each a frame's pixel as the window's rule enlarges it, none enlarged by the
# compositor; full screen, the output's every pixel: the picture 4:3 in the middle, black around.
# (grim captures in the output's pixels.)
scales=(
    "1280x1024 2"
    "1920x1080 1.5"
    "1920x1080 1.25"
)
# letterboxed W H: $tmp/shot.ppm is the whole output, W by H, and black but for the 4:3 picture
# in its middle (the window's fit), which goes to $tmp/shot.rgb for find_frame; prints its size.
letterboxed() {
    python3 - "$tmp/shot.ppm" "$1" "$2" "$tmp/shot.rgb" <<'PYTHON'
import sys
data = open(sys.argv[1], "rb").read().split(b"\n", 3)
width, height = int(sys.argv[2]), int(sys.argv[3])
if data[1].split() != [str(width).encode(), str(height).encode()]:
    sys.exit("the capture is %s, not %dx%d" % (data[1].decode(), width, height))
pixels = data[3]
if width * 3 <= height * 4:
    w, h = width, (width * 3 + 2) // 4
else:
    w, h = (height * 4 + 1) // 3, height
left, top = (width - w) // 2, (height - h) // 2
rows = [pixels[3 * y * width:3 * (y + 1) * width] for y in range(height)]
picture = b"".join(row[3 * left:3 * (left + w)] for row in rows[top:top + h])
around = b"".join(rows[:top] + rows[top + h:] + [row[:3 * left] + row[3 * (left + w):] for row in rows[top:top + h]])
open(sys.argv[4], "wb").write(picture)
print(w, h)
sys.exit(0 if around.count(0) == len(around) else "not black around the picture")
PYTHON
}
full_screen_frame() {
    local size
    bounded grim -t ppm "$tmp/shot.ppm" 2>/dev/null || return 1
    size=$(letterboxed "$1" "$2") || return 1
    "$find_frame" "$tmp/shot.rgb" ${size% *} ${size#* } 100 >"$tmp/found" 2>&1
}
for case in "${scales[@]}"; do
    read -r resolution scale <<<"$case"
    pixels=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 640 * s, 480 * s }')
    bounded swaymsg output HEADLESS-1 resolution "$resolution" scale "$scale" >/dev/null
    timeout 20 "$bin" --display window --scale 2 --seed 1234.5 --fps 1e-9 >/dev/null 2>"$tmp/err" </dev/null &
    advert=$!
    check "$resolution at $scale: the window appears" within 100 window_shown
    read -r x y w h full shell <<<"$(window_rect)"
    check "$resolution at $scale: it is 640x480 logical" test "${w:-}x${h:-}" = 640x480 || echo "it is ${w:-}x${h:-}"
    check "$resolution at $scale: its $pixels pixels are a frame of the golden run enlarged to them" \
        eventually shows_a_frame ${pixels%x*} ${pixels#*x} || cat "$tmp/found"
    kill -TERM "$advert"; wait "$advert"; advert=""
    check "$resolution at $scale: its window is gone" within 50 window_gone

    timeout 20 "$bin" --display window --fullscreen --seed 1234.5 --fps 1e-9 >/dev/null 2>"$tmp/err" </dev/null &
    advert=$!
    check "$resolution at $scale: full screen, the window appears" within 100 window_shown
    check "$resolution at $scale: full screen, its $resolution pixels a frame 4:3, black around it" \
        eventually full_screen_frame ${resolution%x*} ${resolution#*x} || cat "$tmp/found"
    kill -TERM "$advert"; wait "$advert"; advert=""
    check "$resolution at $scale: full screen, its window is gone" within 50 window_gone
done

# The output's scale changed under the window: the picture follows it into the output's pixels,
# whole and fractional, with no event of SDL's to say so. The window is put in the corner, where it
# stays on the output at every scale.
bounded swaymsg output HEADLESS-1 resolution 1920x1080 scale 1 >/dev/null
timeout 40 "$bin" --display window --scale 2 --seed 1234.5 --fps 1e-9 >/dev/null 2>"$tmp/err" </dev/null &
advert=$!
check "a new scale: the window appears" within 100 window_shown
bounded swaymsg '[title="^The Starlit Cove BBS$"] move position 0 0' >/dev/null
for scale in 1.5 2 1.25 1; do
    bounded swaymsg output HEADLESS-1 scale "$scale" >/dev/null
    pixels=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 640 * s, 480 * s }')
    check "a new scale, $scale: its $pixels pixels are a frame of the golden run enlarged to them" \
        eventually shows_a_frame ${pixels%x*} ${pixels#*x} || cat "$tmp/found"
done
kill -TERM "$advert"; wait "$advert"; advert=""
check "nothing on standard error" test ! -s "$tmp/err"
[ -s "$tmp/err" ] && cat "$tmp/err"
bounded swaymsg output HEADLESS-1 resolution 1280x1024 scale 1 >/dev/null

finish
