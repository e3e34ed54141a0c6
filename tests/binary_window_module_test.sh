#!/bin/bash
# The window system as a module of its own: a run with --display none, one in the terminal (named,
# and chosen by auto where no display answers, X's or Wayland's) map neither SDL nor Xlib nor the
# module; a window under Xvfb maps all three, the module from the build folder. Read from
# /proc/PID/maps of the running program, which each run's PID is taken from and stopped by.
set -u
bin=$1
build=$2
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8 TERM=xterm-256color
unset DISPLAY WAYLAND_DISPLAY
test_folder 'stop_run'
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
require script
# Standard input that stays open and sends nothing (script ends at its end): a FIFO this shell
# holds open itself.
mkfifo "$tmp/keys"
exec 5<>"$tmp/keys"

run=""
# stop_run: the run started last, if it still runs, and what started it.
stop_run() {
    [ -n "$run" ] || return 0
    kill "$run" 2>/dev/null
    [ -n "${started:-}" ] && [ "$started" != "$run" ] && kill "$started" 2>/dev/null
    [ -n "${started:-}" ] && wait "$started" 2>/dev/null
    run="" started=""
}
# maps_of NAME COMMAND...: starts COMMAND (the program, or script running it in a pseudo-terminal),
# waits until the program has drawn a while, keeps its maps in $tmp/NAME.maps, stops it.
maps_of() {
    local name=$1; shift
    "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" <"$tmp/keys" &
    started=$!
    run=$started
    sleep 1.5
    # The program is the last of the chain (script, timeout): each one's first child.
    local child
    while child=$(cat /proc/"$run"/task/*/children 2>/dev/null | awk '{print $1}') && [ -n "$child" ]; do run=$child; done
    cat "/proc/$run/maps" >"$tmp/$name.maps" 2>/dev/null
    stop_run
}
maps_none() { ! grep -q 'libSDL2\|libX11\|starlit-window' "$tmp/$1.maps"; }
maps_some() { grep -q libc.so "$tmp/$1.maps" && grep -q starlit-advert "$tmp/$1.maps"; }

maps_of none timeout 30 "$bin" --display none --frames 100000
check "--display none: its maps were read (the check works)" maps_some none
check "--display none: no SDL, Xlib or window module mapped" maps_none none

maps_of terminal script -qec "exec timeout 30 '$bin' --display terminal --frames 100000" /dev/null
check "--display terminal: its maps were read" maps_some terminal
check "--display terminal: no SDL, Xlib or window module mapped" maps_none terminal

dead=$(for n in $(seq 90 200); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { echo :$n; break; }; done)
maps_of auto_x env DISPLAY="$dead" script -qec "exec timeout 30 '$bin' --frames 100000" /dev/null
check "auto, DISPLAY of no server, in a terminal: its maps were read" maps_some auto_x
check "auto, DISPLAY of no server, in a terminal: no SDL, Xlib or window module mapped" maps_none auto_x

maps_of auto_wayland env WAYLAND_DISPLAY=wayland-none script -qec "exec timeout 30 '$bin' --frames 100000" /dev/null
check "auto, WAYLAND_DISPLAY of no compositor, in a terminal: its maps were read" maps_some auto_wayland
check "auto, WAYLAND_DISPLAY of no compositor, in a terminal: no SDL or window module mapped" maps_none auto_wayland

if command -v Xvfb >/dev/null; then
    start_xvfb
    maps_of window timeout 30 "$bin" --display window --frames 100000
    check "--display window under Xvfb: SDL, Xlib and the module mapped" \
        sh -c 'grep -q libSDL2 "$1" && grep -q libX11 "$1" && grep -q starlit-window.so "$1"' - "$tmp/window.maps"
    check "--display window: the module is the build folder's" \
        grep -q "$(realpath "$build")/lib[^/]*/starlit-advert/starlit-window.so" "$tmp/window.maps"
    stop_xvfb
else
    echo "skipped: the window under Xvfb (no Xvfb)"
fi
finish
