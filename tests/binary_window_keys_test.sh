#!/bin/bash
# Any key in the window: under an Xvfb of its own, characters outside code page 437 (a Russian
# letter, also with Alt, and the euro sign, which come to SDL as text input) end the advert, and a
# key ends it at once even at the slowest frame rates. (The key texts of every SDL event, a Russian
# layout's key events and an input method's emoji among them, are unit tests.)
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool import identify
xvfb=
advert=""
test_folder '[ -n "$advert" ] && kill $advert 2>/dev/null'

# name | options | whether xdotool types the key through a scratch key code | xdotool command
cases=(
    "q at --fps 0.2|--fps 0.2||key q"
    "q at --fps 1e-9|--fps 1e-9||key q"
    "zhe|--fps 70|scratch|key Cyrillic_zhe"
    "Alt+zhe|--fps 70|scratch|key alt+Cyrillic_zhe"
    "euro|--fps 70|scratch|key EuroSign"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name options scratch command <<<"$row"
    start_xvfb  # a server for each key
    timeout 60 "$bin" --display window $options >"$tmp/out" 2>"$tmp/err" </dev/null &
    advert=$!
    window=$(timeout 10 xdotool search --sync --name '^The Starlit Cove BBS$' | head -1)
    check "$name: the window appears" test -n "$window"
    [ -n "$window" ] || { kill $advert; wait $advert; advert=""; stop_xvfb; continue; }
    # Drawing, so reading its keys: a key sent before would be lost.
    eventually window_drawn "$window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    read -r verb key <<<"$command"
    # To the focused window, as a keyboard would (events sent to a window are not typed text).
    # The window may be gone before the key is up.
    xdotool "$verb" "$key" 2>/dev/null
    # xdotool types a key its map lacks through a scratch key code that it maps and unmaps, and
    # now and then SDL reads the event after the mapping is gone: then the key is pressed again.
    # (Those keys only: q is on the map, and a slow frame must not hide behind a second press.)
    for _ in 1 2 3 4 5; do
        [ -n "$scratch" ] && ! wait_for_exit "$advert" 2 || break
        echo "note: $name: pressed again"
        xdotool "$verb" "$key" 2>/dev/null
    done
    # A frame at --fps 0.2 is 5 s: the advert is gone well before.
    check "$name: ends the advert at once" wait_for_exit "$advert" 2
    kill $advert 2>/dev/null
    wait $advert
    status=$?
    advert=""
    check "$name: status 0" test $status -eq 0
    check "$name: the exit screen" grep -q "STARLIT COVE BBS" "$tmp/out"
    stop_xvfb
done

finish
