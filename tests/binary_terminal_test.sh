#!/bin/bash
# The real binary in a terminal: under a tmux server of its own, the picture appears, a key ends
# it, the exit screen stands on the pane's first two lines with the cursor on row 5 (row 6 below
# the one line that says a drawing asked for gave way), the alternate screen is left, and
# characters typed after the ending key reach the shell.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require tmux python3
# Each case has a tmux server of its own (lib.sh's start_shell), its socket in $tmp.
test_folder
# Waits until the pane's alternate screen is on (1) or off (0), up to 5 seconds.
wait_for() { eventually alternate_is "$1"; }

# The advert started in the pane: the child of the pane's shell, found by process id, never by name.
advert_pid() { pgrep -P "$(tmux_run display -p '#{pane_pid}')" | head -1; }
advert_catches() { local pid; pid=$(advert_pid); [ -n "$pid" ] && catches "$pid" "$1"; }
# Whether the pane shows braille patterns (U+2800 to U+28FF: E2 A0 80 to E2 A3 BF in UTF-8).
shows_braille() { tmux_run capture-pane -p | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]'; }
# Whether everything the pane shows lies between columns FIRST and LAST (1-based).
within_columns() {
    tmux_run capture-pane -p | python3 -c '
import sys
first, last = int(sys.argv[1]), int(sys.argv[2])
cols = [i + 1 for line in sys.stdin.read().splitlines() for i, ch in enumerate(line) if ch != " "]
sys.exit(0 if cols and min(cols) >= first and max(cols) <= last else 1)' "$1" "$2"
}
# eventually_long COMMAND...: retries the command for up to 10 seconds.
eventually_long() { eventually "$@" || eventually "$@"; }
# Whether a row of the pane reads exactly TEXT, spaces around it aside.
reads() { tmux_run capture-pane -p | sed 's/^ *//; s/ *$//' | grep -qxF -- "$1"; }
# Whether the ticker's rows at 160x50 (pane rows 39 and 40) hold a message's worth of braille
# cells with dots (40 and more; the stars there make a few).
message_in_dots() {
    tmux_run capture-pane -p | sed -n 39,40p | python3 -c '
import sys
sys.exit(0 if sum(0x2800 < ord(c) <= 0x28ff for c in sys.stdin.read()) >= 40 else 1)'
}
# Whether the pane shows no letters at all (the picture is all dots).
no_letters() { ! tmux_run capture-pane -p | grep -q '[A-Za-z]'; }

run_case() {  # run_case NAME OPTIONS KEYS...: the advert in a fresh shell, ended with KEYS
    local name=$1 options=$2; shift 2
    start_shell "${COLUMNS_:-200}" "${ROWS_:-60}"
    tmux_run send-keys "timeout --foreground 120 $bin --display terminal $options" Enter
    check "$name: the alternate screen is on" wait_for 1
    if [ -z "$options" ]; then
        # 200x60 cells hold less than the 320x100 that half blocks need for every pixel: braille.
        check "$name: the picture is drawn in braille" eventually shows_braille
    fi
    # At 80x24 the first message, arriving at frame 200, reads as text on its row; at 160x50
    # braille holds every pixel and the picture is exact: dots only, no letters.
    if [ -n "${MESSAGE_:-}" ]; then
        check "$name: the first message reads as text" eventually_long reads "$MESSAGE_"
    fi
    if [ -n "${EXACT_:-}" ]; then
        # Past frame 200, when letters would show if a pixel were lost: the first message, on
        # text row 20 (pixel rows 152 to 159: pane rows 39 and 40), is drawn in dots.
        eventually_long message_in_dots
        check "$name: braille dots" shows_braille
        check "$name: no letters: every pixel in its place" no_letters
    fi
    # The ending key and the keys after it arrive together, while the advert still runs.
    tmux_run send-keys "$@" "echo typed-after"
    check "$name: the alternate screen is left" wait_for 0
    local prompt=5 pane
    [ -n "${SAID_:-}" ] && prompt=6
    eventually row_is "$prompt" '$ echo typed-after'
    pane=$(tmux_run capture-pane -p)
    check "$name: the name on row 1" test "$(sed -n 1p <<<"$pane")" = "THE STARLIT COVE BBS"
    check "$name: the number on row 2" test "$(sed -n 2p <<<"$pane")" = "   (723) 555-0117"
    check "$name: rows 3 and 4 empty" test -z "$(sed -n 3,4p <<<"$pane" | tr -d ' \n')"
    if [ -n "${SAID_:-}" ]; then
        check "$name: row 5 says the drawing gave way" test "$(sed -n 5p <<<"$pane")" = "starlit-advert: --terminal-graphics: $SAID_"
    fi
    check "$name: the prompt on row $prompt with the keys typed after" test "$(sed -n "${prompt}p" <<<"$pane")" = '$ echo typed-after'
    check "$name: the cursor on row $prompt" test "$(tmux_run display -p '#{cursor_y}')" = $((prompt - 1))
    # Nothing was sent that tmux turns into the pane's title (the kitty query is an APC string).
    check "$name: the pane's title untouched" sh -c '! tmux -u -L "$1" -f /dev/null display -p "#{pane_title}" | grep -q Gi=' - "$socket"
    tmux_run send-keys Enter "stty -a | grep -o -- '-\?icanon \|-\?echo ' | tr -d '\n'; echo" Enter
    check "$name: the terminal mode is back" eventually pane_has '^icanon echo'
}

run_case "a letter" "" q
run_case "Ctrl+C" "" C-c
run_case "F1" "" F1
run_case "an arrow" "" Up
# tmux shows neither kitty images nor sixel (it says so for sixel), but the advert must run and
# end just the same, drawn in braille, and say so in one line.
SAID_="kitty: tmux does not pass kitty graphics on, so the advert was drawn in braille instead" \
    run_case "kitty graphics" "--terminal-graphics kitty" x
SAID_="sixel: tmux says it cannot show it, so the advert was drawn in braille instead" \
    run_case "sixel" "--terminal-graphics sixel" Enter
COLUMNS_=80 ROWS_=24 MESSAGE_="Lots of Online Games!" run_case "80x24" "--seed 1234.5" q
COLUMNS_=160 ROWS_=50 EXACT_=1 run_case "160x50" "--seed 1234.5" q

# At 80x24, for twelve seconds: all the text the pane shows is the messages' (stars aside), and
# several messages read whole.
messages='Lots of Online Games!|Lord,Tw2002,OOII,BRE,SRE!!!|Lots of FiLES!|CD-ROM!|Games!|Gifs|Doom / Doom II Files!|Music/Sound Files|Messages!|And Much More!!!!!|are gonna just sit here & read this?|or are you going to call?|Come on CALL!!!!|Your still just sitting here!|What are you waiting for!|The Starlit Cove (723) 555-0117|CALL NOW!!!!!!!!!'
start_shell 80 24
tmux_run send-keys "timeout 120 $bin --display terminal --seed 1234.5" Enter
wait_for 1
for _ in $(seq 60); do tmux_run capture-pane -p; echo; sleep 0.2; done >"$tmp/pane"
tmux_run send-keys q
wait_for 0
seen=$(python3 -c '
import re, sys
messages = sys.argv[1].split("|")
# Pieces of text between stars (a star in a message cell makes that cell picture) and wide gaps.
pieces = [p.strip() for r in open(sys.argv[2], encoding="utf-8").read().splitlines()
          for p in re.split("[\u2800-\u28ff]|  +", r) if p.strip()]
bad = [p for p in pieces if not any(p in m for m in messages)]
whole = set(p for p in pieces if p in messages)
print(len(whole) if not bad else "bad: %r" % bad[:3])' "$messages" "$tmp/pane")
echo "80x24 over twelve seconds: $seen"
check "80x24: all text is the messages', several read whole" test "$seen" -ge 3 2>/dev/null

# SIGTERM, SIGHUP and SIGQUIT end it as a key does: the terminal is restored and the exit screen
# printed.
for signal in TERM HUP QUIT; do
    start_shell 100 30
    tmux_run send-keys "$bin --display terminal" Enter
    wait_for 1
    eventually advert_catches "$signal"
    kill -$signal "$(advert_pid)"
    check "SIG$signal: the alternate screen is left" wait_for 0
    check "SIG$signal: the exit screen" eventually row_is 1 "THE STARLIT COVE BBS"
done

# Suspended from outside, the shell gets the terminal back; continued, the advert takes it again.
start_shell 200 60
tmux_run send-keys "$bin --display terminal" Enter
wait_for 1
eventually shows_braille  # drawing, its handlers in place
kill -TSTP "$(advert_pid)"
check "SIGTSTP: the alternate screen is left" wait_for 0
check "SIGTSTP: the terminal mode is back for the shell" eventually pane_has Stopped
tmux_run send-keys "fg" Enter
check "continued: the alternate screen is on again" wait_for 1
check "continued: the picture is drawn again" eventually shows_braille
tmux_run send-keys q
check "continued: a key still ends it" wait_for 0
check "continued: the exit screen" eventually row_is 1 "THE STARLIT COVE BBS"

# A resized terminal gets the picture laid out again, inside its new size.
start_shell 200 60
tmux_run send-keys "$bin --display terminal" Enter
wait_for 1
eventually shows_braille
tmux_run resize-window -x 90 -y 30
# At 90x30 cells the picture is 80 cells wide from column 6 (it was 160 from column 21).
check "resized: inside the new size, centred" eventually within_columns 6 85
check "resized: the picture is drawn again" shows_braille
tmux_run send-keys q
check "resized: a key still ends it" wait_for 0

finish
