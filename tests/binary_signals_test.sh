#!/bin/bash
# The real binary in a pseudo-terminal (tools/fake-terminal.py), recording, for every signal whose
# default action ends a program: the ending signals end the advert as a key does (status 0, the
# recording complete), every other one ends the program as the signal would (128 + its number)
# with no temporary file left; either way the terminal is put back (the alternate screen left, the
# cursor shown, the mode as it was). Then a terminal that hangs up, as its controlling terminal or
# not, and a terminal that cannot be opened again by any name that stops reading.
set -u
bin=$1
no_terminal_name=$2
source "$(dirname "$0")/lib.sh"
require python3
test_folder
ulimit -c 0  # the crashes leave no core file behind
# Under AddressSanitizer its own handlers would report the crashes and exit instead.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:handle_sigtrap=0:verify_asan_link_order=0"

complete_gif() { test "$(head -c 6 "$1" 2>/dev/null)" = GIF89a -a "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 3b; }
only_the_complete_gif() { test "$(ls -A "$tmp/rec")" = a.gif && complete_gif "$tmp/rec/a.gif"; }

# The signals by name, with the status each ends with: 0 for the ending signals, else 128 + n.
cases="INT:0 TERM:0 HUP:0 QUIT:0"
for signal in ILL TRAP ABRT BUS FPE USR1 SEGV USR2 ALRM STKFLT XCPU XFSZ VTALRM PROF IO PWR SYS RTMIN RTMAX; do
    cases="$cases $signal:$((128 + $(python3 -c "import signal; print(int(signal.SIG$signal))")))"
done
for case in $cases; do
    signal=${case%:*} status=${case#*:}
    rm -rf "$tmp/rec" "$tmp/out"
    mkdir "$tmp/rec"
    r=$(timeout 30 python3 "$fake" --signal "$signal" --signal-after 1 --capture "$tmp/out" -- \
        "$bin" --display terminal --record "$tmp/rec/a.gif")
    check "SIG$signal: status $status" test "$(field status "$r")" = "$status"
    check "SIG$signal: the terminal put back" restored "$tmp/out"
    check "SIG$signal: the terminal's mode as it was" test "$(field mode "$r")" = cooked
    if [ "$status" = 0 ]; then
        check "SIG$signal: the recording complete, nothing else left" only_the_complete_gif
    else
        check "SIG$signal: no file left, temporary or final" test -z "$(ls -A "$tmp/rec")"
    fi
done

# The terminal hangs up (its window closed, the link gone): the advert ends as for SIGHUP, also
# when the terminal is not the program's controlling terminal and no SIGHUP comes.
for how in "" --not-controlling; do
    rm -rf "$tmp/rec"
    mkdir "$tmp/rec"
    r=$(timeout 30 python3 "$fake" --hang-up-after 1 $how -- "$bin" --display terminal --record "$tmp/rec/a.gif")
    echo "hang-up ${how:-(controlling terminal)}: $r"
    check "hang-up ${how}: status 0" test "$(field status "$r")" = 0
    check "hang-up ${how}: ended within a second" below "$(field after_hang_up "$r")" 1
    check "hang-up ${how}: the recording complete" complete_gif "$tmp/rec/a.gif"
done

# A terminal that cannot be opened again by any name (ttyname finds none, /proc's link does not
# open): written through standard output made non-blocking, and made blocking again at the end.
# Stalled, the ending signals still end it within about a second.
for case in TERM:0 USR1:138; do
    signal=${case%:*} status=${case#*:}
    r=$(timeout 30 python3 "$fake" --size 160x50 --stall-after 0.5 --signal "$signal" --signal-after 1.5 -- \
        env LD_PRELOAD="$no_terminal_name" "$bin" --display terminal --terminal-graphics blocks)
    echo "no terminal name, stalled, SIG$signal: $r"
    check "no terminal name, stalled, SIG$signal: status $status" test "$(field status "$r")" = "$status"
    check "no terminal name, stalled, SIG$signal: ended within 1.5 s" below "$(field after_signal "$r")" 1.5
    check "no terminal name, stalled, SIG$signal: the descriptor blocking again" test "$(field mode "$r")" = cooked
done
rm -f "$tmp/out"
r=$(timeout 30 python3 "$fake" --key-after 1 --capture "$tmp/out" -- env LD_PRELOAD="$no_terminal_name" "$bin" --display terminal)
check "no terminal name: ended by the key" test "$(field status "$r")" = 0
check "no terminal name: the terminal put back" restored "$tmp/out"
check "no terminal name: the descriptor blocking again" test "$(field mode "$r")" = cooked
finish
