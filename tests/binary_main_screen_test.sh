#!/bin/bash
# What stays on the shell's screen, in tmux panes: the advert shown in the terminal takes the
# alternate screen without clearing the main one first; with --display none, or where TERM says
# dumb, no escape sequence is written at all, the exit screen plain lines of text; a recording's
# progress line takes one row whatever the name's length and the pane's width, across a resize.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require tmux python3
test_folder

# The bytes a pane was sent while COMMAND ran (pipe-pane), in $tmp/NAME.bytes; the pane 80x24
# unless WIDTH is given; a marker line is left on the main screen before.
run_in_pane() {
    local name=$1 width=$2 command=$3
    rm -f "$tmp/go" "$tmp/$name.bytes"
    start_tmux "$width" 24 "bash --norc --noprofile -c 'echo shell-was-here; until test -e $tmp/go; do sleep 0.1; done; $command; echo run-done; sleep 30'"
    eventually pane_has '^shell-was-here'
    tmux_run pipe-pane -o "cat >>'$tmp/$name.bytes'"
    touch "$tmp/go"
    within 300 pane_has 'run-done'
    tmux_run pipe-pane
}
escapes() { grep -qaF $'\e' "$1"; }
lacks() { ! grep -qaF -- "$2" "$1"; }
before() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); a = d.find(sys.argv[2].encode()); b = d.find(sys.argv[3].encode()); sys.exit(0 if 0 <= a < b else 1)' "$@"; }

# The terminal: the alternate screen is the first thing sent, the main one is not cleared to enter it.
run_in_pane shown 80 "TERM=xterm-256color timeout --foreground 30 '$bin' --display terminal --seed 1234.5 --frames 30"
check "in the terminal the alternate screen comes first" \
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if d.startswith(b"\x1b[?1049h") else 1)' "$tmp/shown.bytes"
check "nothing clears the main screen before the alternate one" before "$tmp/shown.bytes" $'\e[?1049h' $'\e[2J'
check "the exit screen is at its places, after the alternate screen is left" before "$tmp/shown.bytes" $'\e[?1049l' $'\e[1;1H'
check "the exit screen shows" pane_has '^THE STARLIT COVE BBS'

# --display none and TERM=dumb: no escape sequence at all; the exit screen as plain lines, the
# shell's line above it kept.
for case in "none|TERM=xterm-256color|--display none" "dumb|TERM=dumb|--display none" \
    "dumb-recording|TERM=dumb|--display none --record $tmp/dumb.gif" "dumb-terminal|TERM=dumb|--display terminal"; do
    IFS='|' read -r name term options <<<"$case"
    run_in_pane "$name" 80 "$term timeout --foreground 30 '$bin' $options --seed 1234.5 --frames 30"
    check "$name: no escape sequence is written" sh -c '! grep -qaF "$(printf "\033")" "$1"' - "$tmp/$name.bytes"
    check "$name: the shell's line stays" pane_has '^shell-was-here'
done
check "--display none: the exit screen as plain lines" \
    sh -c 'tmux_capture=$(cat "$1"); case "$tmux_capture" in *"THE STARLIT COVE BBS"*"(723) 555-0117"*) exit 0;; esac; exit 1' - "$tmp/none.bytes"
check "TERM=dumb recording: its summary" grep -qaF "Recorded $tmp/dumb.gif: 30 frames" "$tmp/dumb-recording.bytes"
check "TERM=dumb with --display terminal: why not, on one line" grep -qaF "cannot move its cursor" "$tmp/dumb-terminal.bytes"

# The progress line: one row, in 80 and 10 columns, with a 75-character name, and after a resize.
long="$tmp/$(printf 'a%.0s' $(seq 60))-long-name.gif"
rows_with() { tmux_run capture-pane -p | grep -c -- "$1"; }
for width in 80 10; do
    rm -f "$tmp/go"
    start_tmux "$width" 24 "bash --norc --noprofile -c 'until test -e $tmp/go; do sleep 0.1; done; TERM=xterm-256color timeout --foreground 60 \"$bin\" --display none --seed 1234.5 --fps 35 --frames 140 --record \"$long\" 2>&1; echo run-done; sleep 30'"
    touch "$tmp/go"
    sleep 2
    if [ "$width" = 80 ]; then
        shown=$(tmux_run capture-pane -p | grep -c '^Recording .*\.\.\..*: frame [0-9]*, ')
        check "80 columns: the progress line is one row, the name cut with ..." test "$shown" = 1
        check "80 columns: the name's end on that row alone" test "$(rows_with 'long-name.gif')" = 1
        tmux_run resize-window -x 50 -y 24
        sleep 1
        check "resized to 50 columns: one row still" test "$(rows_with ': frame [0-9]*, ')" = 1
        check "resized to 50 columns: it fits" test "$(tmux_run capture-pane -p | grep ': frame ' | awk '{ print length }')" -lt 50
    else
        check "10 columns: the figures alone, on one row" test "$(rows_with '^frame [0-9]*')" = 1
        check "10 columns: nothing of the name piles up" test "$(rows_with 'Recording')" = 0
    fi
    within 300 pane_has 'run-done'
    check "$width columns: the summary follows" sh -c 'grep -q "Recorded .*: 140 frames"' - <<<"$(tmux_run capture-pane -p -J)"
done

# The colours the terminal's description gives, and what screen passes on, inside tmux too (its
# TMUX inherited); the cells around the picture cleared to black at that depth, written as black
# spaces where the description has no bce (screen's). TERM|STY|TMUX|a code that must be sent|one
# that must not.
fake="$(dirname "$0")/../tools/fake-terminal.py"
mkdir -p "$tmp/terminfo/e"
# An entry of 8 colours of the test's own: the legacy format, `colors` the 14th number.
python3 -c 'import struct, sys; n = b"eightish|eight colours\0"; b = struct.pack("<6h", 0o432, len(n), 0, 14, 0, 0) + n + (b"\0" if len(n) % 2 else b"") + struct.pack("<14h", *([80] + [-1] * 12 + [8])); open(sys.argv[1], "wb").write(b)' "$tmp/terminfo/e/eightish"
spaces=$(printf '%80s' '')
in_tmux=/tmp/tmux-0/default,1,0
for case in "screen|1234.pts-0.host||\e[0;40m\e[2J\e[1H$spaces\e[2H|38;5;" "xterm|||\e[0;40m\e[2J\e[0m|38;5;" \
    "eightish|||\e[0;40m\e[2J\e[1H$spaces|48;5;" "xterm-256color|||\e[0;48;5;16m\e[2J\e[0m|\e[0;40m" \
    "screen-256color|1234.pts-0.host||\e[0;48;5;16m\e[2J\e[1H$spaces|38;2;" \
    "screen|1234.pts-0.host|$in_tmux|\e[0;40m\e[2J\e[1H$spaces|38;5;" "screen-256color|1234.pts-0.host|$in_tmux|\e[0;48;5;16m|\e[0;40m" \
    "tmux-256color||$in_tmux|\e[0;48;5;16m\e[2J\e[1H$spaces|\e[0;40m"; do
    IFS='|' read -r term sty tmux sent unsent <<<"$case"
    [ "$term" != eightish ] && ! infocmp "$term" >/dev/null 2>&1 && { echo "skipped: no terminfo entry for $term"; continue; }
    python3 "$fake" --size 80x24 --capture "$tmp/colours.bytes" --timeout 30 -- \
        env TERM="$term" STY="$sty" TMUX="$tmux" TERMINFO="$tmp/terminfo" "$bin" --display terminal --seed 1234.5 --frames 70 >/dev/null
    name="TERM=$term${sty:+ in screen}${tmux:+ in tmux}"
    check "$name: sends ${sent//$spaces/(80 spaces)}" grep -qaF "$(printf "$sent")" "$tmp/colours.bytes"
    check "$name: never $unsent" sh -c '! grep -qaF -- "$1" "$2"' - "$(printf "$unsent")" "$tmp/colours.bytes"
done

# A real GNU screen inside tmux: the program inherits tmux's TMUX and screen's STY, and is sent
# the colours of screen's TERM (screen's log of its window holds what the program wrote): with
# screen's own 8, the nearest of those, never the 256 that screen would turn into 8 of its own.
if type -P screen >/dev/null; then
    mkdir -m 700 "$tmp/screens"
    printf 'env >"%s/screen.env"\ntimeout --foreground 30 "%s" --display terminal --seed 1234.5 --frames 70\n' "$tmp" "$bin" >"$tmp/in-screen.sh"
    start_tmux 100 30 "env SCREENDIR='$tmp/screens' SYSSCREENRC=/dev/null HOME='$tmp' screen -c /dev/null -L -Logfile '$tmp/screen.log' sh '$tmp/in-screen.sh'"
    check "screen inside tmux: the program runs and ends" within 300 grep -qaF $'\e[?1049l' "$tmp/screen.log"
    stop_tmux
    inner=$(sed -n 's/^TERM=//p' "$tmp/screen.env")
    check "screen inside tmux: both TMUX and STY reach the program" grep -q '^TMUX=.' "$tmp/screen.env"
    check "screen inside tmux: STY too" grep -q '^STY=.' "$tmp/screen.env"
    if [ "$(tput -T "$inner" colors 2>/dev/null)" = 8 ]; then
        check "screen inside tmux (TERM=$inner): black in 8 colours" grep -qaF $'\e[0;40m\e[2J' "$tmp/screen.log"
        check "screen inside tmux (TERM=$inner): never 256 colours" sh -c '! grep -qa "[34]8;5;" "$1"' - "$tmp/screen.log"
    else
        check "screen inside tmux (TERM=$inner): 256 colours" grep -qaF $'\e[0;48;5;16m\e[2J' "$tmp/screen.log"
    fi
else
    echo "skipped: GNU screen inside tmux (screen is not installed; make test installs it)"
fi

# A pixel drawing asked for that the terminal says it cannot show, or a multiplexer does not pass
# on: the best it has instead, and one line that says why below the exit screen; none when it can.
# MODE|DA1|kitty's answer|the multiplexer's variable|outcome|a code drawn|why.
tmux_variable=TMUX=/tmp/tmux-0/default,1,0
cannot="the terminal says it cannot show it"
for case in "sixel|\e[?62;22c|||gives way|\xe2\xa0|$cannot" "sixel|\e[?62;22c|--kitty||gives way|\e_Ga=T|$cannot" \
    "kitty|\e[?62;4;22c|||gives way|\eP|$cannot" "sixel|\e[?62;4;22c|||stays|\eP|" "kitty|\e[?62;22c|--kitty||stays|\e_Ga=T|" \
    "kitty|\e[?62;4;22c|--kitty|$tmux_variable|gives way|\eP|tmux does not pass kitty graphics on" \
    "kitty|\e[?62;22c|--kitty|$tmux_variable|gives way|\xe2\xa0|tmux does not pass kitty graphics on" \
    "kitty|\e[?62;22c|--kitty|STY=1234.pts-0.host|gives way|\xe2\xa0|GNU screen does not pass kitty graphics on" \
    "sixel|\e[?62;22c||$tmux_variable|gives way|\xe2\xa0|tmux says it cannot show it" \
    "sixel|\e[?62;4;22c||$tmux_variable|stays|\eP|"; do
    IFS='|' read -r mode attributes kitty variable outcome drawn why <<<"$case"
    python3 "$fake" --size 80x24 --cell 10x20 --attributes "$(printf "$attributes")" $kitty --capture "$tmp/forced.bytes" \
        --timeout 30 -- env $variable "$bin" --display terminal --terminal-graphics "$mode" --seed 1234.5 --frames 30 >/dev/null
    name="--terminal-graphics $mode, the terminal answering $attributes $kitty${variable:+ ($variable)}"
    check "$name: drawn ($drawn)" grep -qaF "$(printf "$drawn")" "$tmp/forced.bytes"
    said() { grep -qaF -- "--terminal-graphics: $mode: $why, so the advert was drawn in" "$tmp/forced.bytes"; }
    if [ "$outcome" = "gives way" ]; then
        check "$name: one line says so" said
        check "$name: the line after the exit screen" before "$tmp/forced.bytes" 'THE STARLIT COVE BBS' "--terminal-graphics: $mode"
    else
        check "$name: nothing said" sh -c '! grep -qaF -- "--terminal-graphics:" "$1"' - "$tmp/forced.bytes"
    fi
done

finish
