#!/bin/bash
# Any key in a terminal: under a tmux server of its own, every character (also outside code page
# 437, also with Alt) ends the advert as a key and the keys typed after it reach the shell; a key
# ends even the slowest frame rate at once; inside screen no 24-bit colours are sent; a dumb
# terminal gets a message, not escape sequences.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require tmux
tmp=$(mktemp -d)
# tmux leaves its socket behind when its server ends: it goes in $tmp, with everything else.
export TMUX_TMPDIR=$tmp
export LC_ALL=C.UTF-8
cases=0
socket=""
tmux_() { tmux -u -L "$socket" -f /dev/null "$@" 2>/dev/null; }
new_server() {
    [ -n "$socket" ] && tmux_ kill-server
    cases=$((cases + 1))
    socket="starlit-keys-$$-$cases"
    tmux_ new-session -d -x 120 -y 40 "env -u TMUX $* PS1='$ ' bash --norc --noprofile"
    eventually sh -c "tmux -L '$socket' capture-pane -p | grep -q '^\\$'"
}
trap 'tmux_ kill-server; rm -rf "$tmp"' EXIT
alternate_is() { [ "$(tmux_ display -p '#{alternate_on}')" = "$1" ]; }
row_is() { test "$(tmux_ capture-pane -p | sed -n "$1p")" = "$2"; }
# Polls up to TENTHS tenths of a second for the alternate screen to be off.
left_within() {
    local _
    for _ in $(seq "$1"); do alternate_is 0 && return 0; sleep 0.1; done
    return 1
}

# name | options | the keys, as bytes for tmux's send-keys -l
keys=(
    "zhe|--fps 70|ж"
    "euro|--fps 70|€"
    "han|--fps 70|中"
    "emoji|--fps 70|😀"
    "Alt+zhe|--fps 70|"$'\e'"ж"
    "e acute|--fps 70|é"
    "q at --fps 0.2|--fps 0.2|q"
    "q at --fps 1e-9|--fps 1e-9|q"
    "zhe at --fps 1e-9|--fps 1e-9|ж"
)
for row in "${keys[@]}"; do
    IFS='|' read -r name options key <<<"$row"
    new_server
    tmux_ send-keys "timeout --foreground 60 $bin --display terminal $options" Enter
    check "$name: the advert starts" eventually alternate_is 1
    sleep 1
    # The ending key and keys after it arrive together; a slow frame must not hold the key up
    # (a frame at --fps 0.2 is 5 s): the advert is gone well before.
    tmux_ send-keys -l "${key}echo typed-after"
    check "$name: ends the advert at once" left_within 20
    check "$name: the exit screen" eventually row_is 1 "THE STARLIT COVE BBS"
    check "$name: the keys after it reach the shell" eventually row_is 5 '$ echo typed-after'
    eventually row_is 5 '$ echo typed-after' || tmux_ capture-pane -p | head -6 | cat -A
done

# Inside screen (STY), under a terminal that says it takes 24-bit colours: 256 colours at most.
# Outside it the same terminal gets 24-bit colours.
for where in "screen|STY=1.pts-0.host|0" "no screen||1"; do
    IFS='|' read -r name env want <<<"$where"
    new_server COLORTERM=truecolor $env
    tmux_ pipe-pane -o "cat >>$tmp/raw-$cases"
    tmux_ send-keys "timeout --foreground 60 $bin --display terminal --terminal-graphics blocks" Enter
    eventually alternate_is 1
    sleep 1.5
    tmux_ send-keys q
    left_within 50
    tmux_ pipe-pane
    check "$name: colours were sent" grep -qa $'\e\\[[34]8;5;\\|\e\\[[34]8;2;' "$tmp/raw-$cases"
    check "$name: 24-bit colours $([ "$want" = 1 ] || echo never)" test "$(grep -ca $'\e\\[[34]8;2;' "$tmp/raw-$cases" | awk '{print ($1 > 0)}')" = "$want"
done

# TERM=dumb: one line saying why, status 1, no escape sequence.
new_server
tmux_ pipe-pane -o "cat >>$tmp/raw-dumb"
tmux_ send-keys "TERM=dumb timeout --foreground 20 $bin --display terminal; echo status=\$?" Enter
check "TERM=dumb: says why" eventually sh -c "tmux -L '$socket' capture-pane -p | grep -q 'cannot move its cursor'"
# The failure report that follows waits for a key.
sleep 0.5
tmux_ send-keys q
check "TERM=dumb: status 1" eventually sh -c "tmux -L '$socket' capture-pane -p | grep -q '^status=1'"
check "TERM=dumb: no escape sequence" sh -c "! grep -qa $'\e' '$tmp/raw-dumb'" || cat -A "$tmp/raw-dumb"

finish
