#!/bin/bash
# The failure report in a terminal: under a tmux server of its own, with no display to show the
# graphics screen, the report waits for a key; a key ends it, and so does SIGTERM, at once. A
# signal that ends the program (SIGUSR1) puts the terminal back as it was.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require tmux
tmp=$(mktemp -d)
# tmux leaves its socket behind when its server ends: it goes in $tmp, with everything else.
export TMUX_TMPDIR=$tmp
runs=0
socket="starlit-failure-$$-$runs"
tmux_() { tmux -L "$socket" -f /dev/null "$@" 2>/dev/null; }
trap 'tmux_ kill-server; rm -rf "$tmp"' EXIT

# Starts the advert with no display in a fresh pane of a server of its own (a server just told to
# end may still hold its socket); its status goes to $tmp/status.
start() {
    tmux_ kill-server
    runs=$((runs + 1))
    socket="starlit-failure-$$-$runs"
    rm -f "$tmp/status"
    tmux_ new-session -d -x 100 -y 30 "env -u DISPLAY -u WAYLAND_DISPLAY timeout --foreground 60 '$bin' --display window; echo \$? >'$tmp/status'; sleep 60"
    eventually sh -c "tmux -L '$socket' capture-pane -p | grep -q 'Hit any key to return to system'"
}

start
check "the report is shown" sh -c "tmux -L '$socket' capture-pane -p | grep -q '^Illegal function call in module STARLITE at address 0002:0002$'"
sleep 0.5  # that it does not end: there is no condition to wait for
check "it waits for a key" test ! -e "$tmp/status"
tmux_ send-keys x
check "a key ends it, with status 1" eventually sh -c "test \"\$(cat '$tmp/status' 2>/dev/null)\" = 1"

start
pid=$(pgrep -P "$(tmux_ display -p '#{pane_pid}')" -x timeout)
advert=$(pgrep -P "$pid" | head -1)
kill -TERM "$advert"
# Within 100 ms the wait is over (given a little more for the pane's shell to write the status).
check "SIGTERM ends the wait at once, with status 1" within 3 sh -c "test \"\$(cat '$tmp/status' 2>/dev/null)\" = 1"

start
pid=$(pgrep -P "$(tmux_ display -p '#{pane_pid}')" -x timeout)
advert=$(pgrep -P "$pid" | head -1)
tty=$(tmux_ display -p '#{pane_tty}')
# stty's words: "icanon" and "echo" when on, "-icanon" and "-echo" when off.
on() { stty -F "$tty" -a | tr ' ' '\n' | grep -qx "$1"; }
echo_off() { ! on echo; }
lines_and_echo() { on icanon && on echo; }
check "the wait takes the terminal: no echo" eventually echo_off
kill -USR1 "$advert"
check "SIGUSR1 ends the wait" eventually test -s "$tmp/status"
check "the terminal is put back: lines and echo again" lines_and_echo

finish
