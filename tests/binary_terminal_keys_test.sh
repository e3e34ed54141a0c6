#!/bin/bash
# Any key in a terminal: under a tmux server of its own, every character (also outside code page
# 437, also with Alt) ends the advert as a key and the keys typed after it reach the shell; a key
# ends even the slowest frame rate at once; inside screen no 24-bit colours are sent; a dumb
# terminal gets a message, not escape sequences.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require tmux
test_folder
new_server() { start_shell 120 40 "$@"; }
# The advert is drawing: the pane shows the picture (cells other than spaces beyond the prompt).
drawing() { alternate_is 1 && test -n "$(tmux_run capture-pane -p | tr -d ' \n')"; }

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
    tmux_run send-keys "timeout --foreground 60 $bin --display terminal $options" Enter
    check "$name: the advert starts" eventually alternate_is 1
    # Started and drawing: its keys are read from here on (the start-up query's answers taken).
    eventually drawing
    # The ending key and keys after it arrive together; a slow frame must not hold the key up
    # (a frame at --fps 0.2 is 5 s): the advert is gone well before.
    tmux_run send-keys -l "${key}echo typed-after"
    check "$name: ends the advert at once" within 20 alternate_is 0
    check "$name: the exit screen" eventually row_is 1 "THE STARLIT COVE BBS"
    check "$name: the keys after it reach the shell" eventually row_is 5 '$ echo typed-after'
    eventually row_is 5 '$ echo typed-after' || tmux_run capture-pane -p | head -6 | cat -A
done

# Inside screen (STY), under a terminal that says it takes 24-bit colours: 256 colours at most.
# Outside it the same terminal gets 24-bit colours.
for where in "screen|STY=1.pts-0.host|0" "no screen||1"; do
    IFS='|' read -r name env want <<<"$where"
    new_server COLORTERM=truecolor $env
    tmux_run pipe-pane -o "cat >>$tmp/raw-$tmux_servers"
    tmux_run send-keys "timeout --foreground 60 $bin --display terminal --terminal-graphics blocks" Enter
    eventually alternate_is 1
    # Until colours were sent (the pipe of the pane's bytes has them).
    eventually grep -qa $'\e\\[[34]8;[25];' "$tmp/raw-$tmux_servers"
    tmux_run send-keys q
    eventually alternate_is 0
    tmux_run pipe-pane
    check "$name: colours were sent" grep -qa $'\e\\[[34]8;5;\\|\e\\[[34]8;2;' "$tmp/raw-$tmux_servers"
    check "$name: 24-bit colours $([ "$want" = 1 ] || echo never)" test "$(grep -ca $'\e\\[[34]8;2;' "$tmp/raw-$tmux_servers" | awk '{print ($1 > 0)}')" = "$want"
done

# TERM=dumb: one line saying why, status 1, no escape sequence.
new_server
tmux_run pipe-pane -o "cat >>$tmp/raw-dumb"
tmux_run send-keys "TERM=dumb timeout --foreground 20 $bin --display terminal; echo status=\$?" Enter
check "TERM=dumb: says why" eventually pane_has 'cannot move its cursor'
# The failure report that follows waits for a key, once it has taken the terminal (no echo).
eventually pane_echo_off
tmux_run send-keys q
check "TERM=dumb: status 1" eventually pane_has '^status=1'
check "TERM=dumb: no escape sequence" sh -c "! grep -qa $'\e' '$tmp/raw-dumb'" || cat -A "$tmp/raw-dumb"

finish
