#!/bin/bash
# The failure report in a terminal: under a tmux server of its own, with no display to show the
# graphics screen, the report waits for a key; a key ends it, and so does SIGTERM, at once. A
# signal that ends the program (SIGUSR1) puts the terminal back as it was.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require tmux
test_folder

# Starts the advert with no display in a fresh pane of a server of its own; its status goes to
# $tmp/status. Its PID in $advert once the report shows.
start() {
    rm -f "$tmp/status"
    start_tmux 100 30 "env -u DISPLAY -u WAYLAND_DISPLAY timeout --foreground 60 '$bin' --display window; echo \$? >'$tmp/status'; sleep 60"
    eventually pane_has 'Hit any key to return to system'
    advert=$(pgrep -P "$(pane_program timeout)" | head -1)
    tty=$(tmux_run display -p '#{pane_tty}')
}
status_is() { test "$(cat "$tmp/status" 2>/dev/null)" = "$1"; }
# stty's words: "icanon" and "echo" when on, "-icanon" and "-echo" when off.
on() { stty -F "$tty" -a | tr ' ' '\n' | grep -qx "$1"; }
lines_and_echo() { on icanon && on echo; }
# The report waits for a key once it has taken the terminal, with no status written.
waiting_for_a_key() { pane_echo_off && test ! -e "$tmp/status"; }

start
check "the report is shown" pane_has '^Illegal function call in module STARLITE at address 0002:0002$'
check "it waits for a key" eventually waiting_for_a_key
tmux_run send-keys x
check "a key ends it, with status 1" eventually status_is 1

start
kill -TERM "$advert"
# Within 100 ms the wait is over (given a little more for the pane's shell to write the status).
check "SIGTERM ends the wait at once, with status 1" within 3 status_is 1

start
check "the wait takes the terminal: no echo" eventually pane_echo_off
kill -USR1 "$advert"
check "SIGUSR1 ends the wait" eventually test -s "$tmp/status"
check "the terminal is put back: lines and echo again" lines_and_echo

finish
