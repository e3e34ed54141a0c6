#!/bin/bash
# Recording in a terminal, as with a media tool: with the advert not shown there, a progress line on
# standard error (frames, the advert's time, the file's size) is written again in place a few times
# a second and replaced by a one-line summary; with --display none a key (q) in the terminal ends
# the recording as a key ends the advert, only that key is read, and the terminal's mode is put back.
# Run in a pseudo-terminal (tools/fake-terminal.py) and, for the terminal's mode, in tmux.
set -u
bin=$1
source_dir=$2
source "$(dirname "$0")/lib.sh"
require python3
test_folder

size_of() { stat -c %s "$1"; }

# 150 frames at 70 a second: about two seconds, so some eight progress lines.
python3 "$fake" --size 100x24 --capture "$tmp/run.bytes" --timeout 30 -- \
    "$bin" --display none --seed 1234.5 --frames 150 --record "$tmp/advert.gif" >"$tmp/figures"
check "recording with --frames: status 0" grep -q '^status=0 ' "$tmp/figures"
updates=$(grep -ao $'\rRecording [^\r]*: frame [0-9]*, 0:0[0-9].[0-9][0-9], [0-9]* [KM]*B\x1b\[K' "$tmp/run.bytes" | wc -l)
check "the progress line is written again in place as it goes ($updates times)" test "$updates" -ge 4 -a "$updates" -le 30
kb=$(( ($(size_of "$tmp/advert.gif") + 500) / 1000 ))
check "the summary names the frames, the advert's time and the file's size ($kb KB)" \
    grep -qaF "Recorded $tmp/advert.gif: 150 frames, 0:02.14 of the advert, $kb KB" "$tmp/run.bytes"
check "the progress line is cleared before the exit screen, plain lines with --display none" grep -qaF $'\r\x1b[KTHE STARLIT COVE BBS' "$tmp/run.bytes"
check "the recording is a whole GIF" sh -c 'head -c 6 "$1" | grep -q GIF89a && tail -c 1 "$1" | od -An -tx1 | grep -q 3b' - "$tmp/advert.gif"

# No --frames: the q typed after a second ends it; the x typed with it stays for the shell.
python3 "$fake" --size 100x24 --capture "$tmp/key.bytes" --key qx --key-after 1 --timeout 30 -- \
    "$bin" --display none --seed 1234.5 --record "$tmp/keyed.mp4" >"$tmp/figures"
check "q ends the recording: status 0" grep -q '^status=0 ' "$tmp/figures"
check "only the key that ended it was read: the next stays for the shell" grep -qF "left=b'x'" "$tmp/figures"
check "the recording that q ended is in place, with its summary" \
    sh -c 'test -s "$1" && grep -qaE "Recorded $1: [0-9]+ frames" "$2"' - "$tmp/keyed.mp4" "$tmp/key.bytes"
check "the exit screen follows" grep -qa 'THE STARLIT COVE BBS' "$tmp/key.bytes"

# A frame every five seconds: the key typed after a second still ends the recording at once.
python3 "$fake" --size 100x24 --capture "$tmp/slow.bytes" --key q --key-after 1 --timeout 30 -- \
    "$bin" --display none --seed 1234.5 --fps 0.2 --record "$tmp/slow.gif" >"$tmp/figures"
wall=$(sed -n 's/.* wall=\([0-9.]*\) .*/\1/p' "$tmp/figures")
check "at --fps 0.2 q ends the recording at once (after ${wall} s, the key at 1 s)" \
    sh -c 'grep -q "^status=0 " "$1" && awk -v w="$2" "BEGIN { exit !(w < 2.5) }"' - "$tmp/figures" "$wall"

# Not when the advert is shown in the terminal, nor when standard error is no terminal.
python3 "$fake" --size 100x24 --capture "$tmp/shown.bytes" --timeout 30 -- \
    "$bin" --display terminal --seed 1234.5 --frames 20 --record "$tmp/shown.gif" >/dev/null
check "no progress line over the advert shown in the terminal" sh -c '! grep -qa "Recording " "$1"' - "$tmp/shown.bytes"
timeout 30 "$bin" --display none --seed 1234.5 --fps 0 --frames 50 --record "$tmp/quiet.gif" >/dev/null 2>"$tmp/err" </dev/null
check "no progress line when standard error is no terminal" test ! -s "$tmp/err"

# The terminal's mode after a recording a key ended: echo and line editing as before.
if command -v tmux >/dev/null; then
    start_tmux 100 24 "stty -a >'$tmp/before'; '$bin' --display none --record '$tmp/tmux.gif'; stty -a >'$tmp/after'; sleep 30"
    eventually test -s "$tmp/before"
    # Recording, and reading the terminal for its key: the progress line shows, echo is off.
    eventually pane_echo_off
    eventually pane_has '^Recording '
    tmux_run send-keys q
    check "in tmux, q ends the recording" eventually test -s "$tmp/after"
    check "the terminal's mode is as it was before" cmp -s "$tmp/before" "$tmp/after"
    check "the terminal echoed again and took lines" grep -qE '(^| )icanon .*(^| )echo ' "$tmp/after"

    # A name from outside never drives the terminal: a folder named with a clear screen, the
    # clipboard's OSC 52 and a bell that is not there (its message), a display so named (its
    # message), a recording so named (its progress line and summary, last on the screen). What the
    # pane was sent (pipe-pane) has none of the name's controls, and shows the name escaped.
    hostile=$'\e[2J\e]52;c;b3duZWQ=\a\a'
    escaped='\x1b[2J\x1b]52;c;b3duZWQ=\x07\x07'
    {
        echo "until test -e '$tmp/go'; do sleep 0.1; done"
        printf 'name=%q\n' "$hostile"
        echo "timeout 30 '$bin' --display none --frames 1 --record \"$tmp/missing/\$name/a.gif\""
        echo "DISPLAY=\"\$name\" timeout 30 '$bin' --display window --frames 1"
        echo "timeout 30 '$bin' --display none --seed 1234.5 --frames 70 --record \"$tmp/\$name.gif\""
        echo "echo hostile-done; sleep 30"
    } >"$tmp/hostile.sh"
    start_tmux 200 24 "bash --norc --noprofile '$tmp/hostile.sh'"
    tmux_run pipe-pane -o "cat >>'$tmp/pane.bytes'"
    touch "$tmp/go"
    check "in tmux, the runs with a hostile name end" within 300 pane_has '^hostile-done'
    tmux_run pipe-pane
    lacks() { ! grep -qaF -- "$1" "$tmp/pane.bytes"; }
    check "no OSC (the clipboard) reached the pane" lacks $'\e]'
    check "no bell reached the pane" lacks $'\a'
    check "the name's clear screen never reached the pane" lacks $'/\e[2J'
    check "the progress line shows the name escaped" grep -qaF "Recording $tmp/$escaped.gif: frame " "$tmp/pane.bytes"
    check "the summary shows the name escaped" grep -qaF "Recorded $tmp/$escaped.gif: 70 frames" "$tmp/pane.bytes"
    check "the message for a folder that is not there shows it escaped" \
        grep -qaF "no directory $tmp/missing/$escaped" "$tmp/pane.bytes"
    check "the message for a display shows its name escaped" grep -qaF "DISPLAY=$escaped" "$tmp/pane.bytes"
    check "the pane shows the summary with the name escaped" pane_has "Recorded .*b3duZWQ=.*: 70 frames"
fi

finish
