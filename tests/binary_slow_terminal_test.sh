#!/bin/bash
# The real binary in a pseudo-terminal that answers late, stops reading, or gets an ending signal
# (tools/fake-terminal.py): late answers are dropped, never keys and never left for the shell; a
# stalled terminal never holds the program up; every ending signal puts the terminal back.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require python3
test_folder


# The answers arrive 300 ms after the query, when the program has stopped waiting: the advert runs
# on until the key, and nothing of the answers is left for the shell.
r=$(timeout 30 python3 "$fake" --kitty --attributes $'\e[?62;4c' --answer-delay 0.3 --key-after 2 -- "$bin" --display terminal)
echo "late answers: $r"
check "late answers: ended by the key, status 0" test "$(field status "$r")" = 0
check "late answers: not ended early by them, only after the key" below -0.001 "$(field after_key "$r")"
check "late answers: nothing left for the shell" test "$(field left "$r")" = "b''"

# Keys typed after the one that ends the advert stay for the shell, also in a terminal that never
# answers the start-up query.
for attributes in $'\e[?62;22c' ""; do
    r=$(timeout 30 python3 "$fake" --attributes "$attributes" --key qxyz --key-after 2 -- "$bin" --display terminal)
    label=answered
    [ -z "$attributes" ] && label="never answered"
    check "keys after the ending key stay for the shell ($label)" test "$(field left "$r")" = "b'xyz'"
done

# A terminal that stops reading: the ending signals still end the program within about a second,
# as a key does (status 0) or as the signal does (killed by it), the terminal put back.
for case in TERM:0 INT:0 HUP:0 QUIT:0 USR1:138 ALRM:142 XCPU:152; do
    signal=${case%:*} status=${case#*:}
    r=$(timeout 30 python3 "$fake" --size 160x50 --stall-after 0.5 --signal "$signal" --signal-after 1.5 -- "$bin" --display terminal --terminal-graphics blocks)
    echo "stalled, SIG$signal: $r"
    check "stalled, SIG$signal: status $status" test "$(field status "$r")" = "$status"
    check "stalled, SIG$signal: ended within 1.5 s" below "$(field after_signal "$r")" 1.5
done

# A terminal that reads 2 KB a second: the advert keeps its time (140 frames at 70 a second end at
# 2 s, then at most a second to put the terminal back), losing pictures rather than frames.
r=$(timeout 30 python3 "$fake" --size 160x50 --read-rate 2000 -- "$bin" --display terminal --terminal-graphics blocks --frames 140)
echo "2 KB/s: $r"
check "2 KB/s: status 0" test "$(field status "$r")" = 0
check "2 KB/s: the advert keeps its time" below "$(field wall "$r")" 3.5

# Whole sixel images over a 1 Mbit/s link (125,000 bytes a second) at 160x50 cells of 8x16: after
# the first few at 960x720, the link's pace measured, 320x240, the picture 4:3; a terminal that
# reads everything keeps 960x720.
sizes() { python3 -c 'import re, sys; print(" ".join(sorted(set((w + b"x" + h).decode() for w, h in re.findall(rb"\x1bPq\"1;1;(\d+);(\d+)", open(sys.argv[1], "rb").read())))))' "$1"; }
last_size() { python3 -c 'import re, sys; f = re.findall(rb"\x1bPq\"1;1;(\d+);(\d+)", open(sys.argv[1], "rb").read()); print((f[-1][0] + b"x" + f[-1][1]).decode() if f else "none")' "$1"; }
for case in "125000|320x240" "|960x720"; do
    IFS='|' read -r rate want <<<"$case"
    rm -f "$tmp/out"
    r=$(timeout 30 python3 "$fake" --size 160x50 --cell 8x16 --attributes $'\e[?62;4;22c' ${rate:+--read-rate "$rate"} --capture "$tmp/out" -- "$bin" --display terminal --terminal-graphics auto --frames 140)
    echo "sixel, read at ${rate:-any} bytes a second: $r; sizes $(sizes "$tmp/out")"
    check "sixel, read at ${rate:-any} bytes a second: status 0" test "$(field status "$r")" = 0
    check "sixel, read at ${rate:-any} bytes a second: the last images $want" test "$(last_size "$tmp/out")" = "$want"
done

# A paced frame is one write: 140 frames of braille in a terminal that reads everything, traced
# (strace, where installed), take a write each and a few more for the start and the end.
if command -v strace >/dev/null; then
    r=$(timeout 30 python3 "$fake" --size 160x50 --cell 8x16 -- strace -f -qq -e trace=write -o "$tmp/writes" "$bin" --display terminal --terminal-graphics braille --frames 140)
    writes=$(grep -c 'write(' "$tmp/writes")
    echo "braille, 140 frames traced: $r; $writes writes"
    check "a paced frame is one write (140 frames: $writes writes)" below "$writes" 150
    check "a paced frame is one write: at least a write a frame" below 139 "$writes"
else
    echo "SKIP: a paced frame is one write (strace is not installed)"
fi

# A terminal that reads: every ending signal leaves the alternate screen and shows the cursor.
for case in USR1:138 ALRM:142 XCPU:152 USR2:140 TERM:0; do
    signal=${case%:*} status=${case#*:}
    rm -f "$tmp/out"
    r=$(timeout 30 python3 "$fake" --signal "$signal" --signal-after 1 --capture "$tmp/out" -- "$bin" --display terminal)
    check "SIG$signal: status $status" test "$(field status "$r")" = "$status"
    check "SIG$signal: the terminal put back" restored "$tmp/out"
done

# What auto chooses, by the terminal's answers and size: kitty images (APC G), sixel (DCS ... q),
# braille below 320x100 cells, half blocks from there.
has() { python3 -c 'import sys; sys.exit(0 if sys.argv[2].encode().decode("unicode_escape").encode("latin-1") in open(sys.argv[1], "rb").read() else 1)' "$@"; }
for case in "kitty|--kitty|80x24|\\x1b_Ga=T" "sixel|--attributes=\x1b[?62;4c|80x24|\\x1bP" \
            "braille|--attributes=\x1b[?62;22c|80x24|\\xe2\\xa0" "blocks|--attributes=\x1b[?62;22c|320x100|\\xe2\\x96\\x80"; do
    IFS='|' read -r name answer size mark <<<"$case"
    answer=$(printf '%b' "$answer")
    rm -f "$tmp/out"
    timeout 30 python3 "$fake" "$answer" --size "$size" --cell 8x16 --key-after 1 --capture "$tmp/out" -- "$bin" --display terminal >/dev/null
    check "auto at $size: $name" has "$tmp/out" "$mark"
done

# Each way of drawing at a tiny, a small, the usual and a huge size runs, ends by its key and
# frees what it took (`make asan` builds this binary with AddressSanitizer and LeakSanitizer).
for mode in blocks braille kitty sixel; do
    for size in 1x1 10x3 80x24 400x150; do
        r=$(timeout 60 python3 "$fake" --size "$size" --cell 8x16 --key-after 0.8 --timeout 50 -- "$bin" --display terminal --terminal-graphics "$mode")
        check "$mode at $size: ends by its key, cleanly" test "$(field status "$r")" = 0
    done
done
finish
