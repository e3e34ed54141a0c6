#!/bin/bash
# Where screenshots and recordings go: existing files keep their mode, FIFOs and character devices
# are written into in place and never replaced, every name that cannot be written fails before
# the animation (status 2, nothing shown), and closed or broken standard streams never cost a file.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require python3
tmp=$(mktemp -d)
readers=()
cleanup() {
    local pid
    for pid in "${readers[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT

run() { timeout 30 "$bin" --display none --fps 0 --frames 30 --seed 1 "$@" </dev/null; }

# Preparations and checks the table names.
file_0600() { printf 'old' >"$1"; chmod 0600 "$1"; }
char_null() { mknod "$1" c 1 3 2>/dev/null; }
char_full() { mknod "$1" c 1 7 2>/dev/null; }
directory() { mkdir "$1"; }
socket() { python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$1"; }
fifo_alone() { mkfifo "$1"; }
fifo_read() { mkfifo "$1"; timeout 30 cat "$1" >"$1.got" & readers+=($!); }
nothing() { :; }
mode_is() { test "$(stat -c %a "$1")" = "$2"; }
is_char() { test -c "$1"; }
is_fifo() { test -p "$1"; }
png() { test "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e47; }
gif() { test "$(head -c 6 "$1")" = GIF89a; }
mp4() { test "$(head -c 8 "$1" | tail -c 4)" = ftyp; }
webm() { test "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 1a45dfa3; }
got() { wait "${readers[-1]}"; "$2" "$1.got"; }
one_temporary_file() { test "$(ls -A "$1" | grep -c '^\.')" -eq 1; }
is_dir() { test -d "$1"; }
is_socket() { test -S "$1"; }
absent() { test ! -e "$1"; }

long=$(printf 'n%.0s' $(seq 4000))
legal=$(printf 'n%.0s' $(seq 251))
# option | target in $tmp | preparation | status | check after the run (on the target)
cases=(
    "--screenshot|kept.png|file_0600|0|mode_is 600"
    "--record|kept.gif|file_0600|0|mode_is 600"
    "--screenshot|fresh.png|nothing|0|png"
    "--record|fresh.mp4|nothing|0|mp4"
    "--record|fresh.webm|nothing|0|webm"
    "--record|kept.webm|file_0600|0|mode_is 600"
    "--screenshot|$legal.png|nothing|0|png"
    "--record|$legal.gif|nothing|0|gif"
    "--screenshot|null.png|char_null|0|is_char"
    "--record|null.gif|char_null|0|is_char"
    "--screenshot|full.png|char_full|1|is_char"
    "--record|reader.gif|fifo_read|0|got gif"
    "--record|reader.mp4|fifo_read|0|got mp4"
    "--record|stream|fifo_read|0|got gif"
    "--record|alone.gif|fifo_alone|2|is_fifo"
    "--screenshot|alone.png|fifo_alone|2|is_fifo"
    "--screenshot|dir.png|directory|2|is_dir"
    "--record|dir.gif|directory|2|is_dir"
    "--record|socket.gif|socket|2|is_socket"
    "--screenshot|$long.png|nothing|2|absent"
    "--record|$long.gif|nothing|2|absent"
    "--screenshot|no-such-dir/x.png|nothing|2|absent"
    "--record|advert.avi|nothing|2|absent"
)
for row in "${cases[@]}"; do
    IFS='|' read -r option name prepare want after <<<"$row"
    target="$tmp/$name"
    label="$option ${name:0:24}"
    if ! "$prepare" "$target"; then
        echo "skipped: $label ($prepare needs root)"
        continue
    fi
    run "$option" "$target" >"$tmp/out" 2>"$tmp/err"
    status=$?
    check "$label: status $want" test "$status" -eq "$want"
    if [ "$want" -eq 2 ]; then
        check "$label: refused before the animation" test ! -s "$tmp/out"
        check "$label: says why" grep -q "^starlit-advert: $option" "$tmp/err"
    fi
    read -r after_check after_arg <<<"$after"
    check "$label: $after" "$after_check" "$target" $after_arg
    check "$label: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0
done

# Into standard output when it is a pipe: the GIF alone, without the exit screen's text.
run --record /dev/stdout 2>/dev/null | cat >"$tmp/piped2.gif"
check "--record /dev/stdout into a pipe: status 0" test "${PIPESTATUS[0]}" -eq 0
check "--record /dev/stdout into a pipe: a GIF" gif "$tmp/piped2.gif"
check "--record /dev/stdout: no exit screen inside" test "$(grep -c 'STARLIT COVE BBS' "$tmp/piped2.gif")" -eq 0

# Into standard output when it is a file the shell opened, named - or /dev/stdout, in each format
# (MP4 in fragments), and the same recording as into a named file; never into a terminal.
run --record "$tmp/named.gif" >/dev/null 2>&1
for name in - /dev/stdout; do
    run --record "$name" >"$tmp/redirected.gif" 2>"$tmp/err"
    check "--record $name > FILE: status 0" test $? -eq 0
    check "--record $name > FILE: the GIF of a named file" cmp -s "$tmp/redirected.gif" "$tmp/named.gif"
done
for format in mp4 webm; do
    run --record - --record-format "$format" >"$tmp/redirected.$format" 2>/dev/null
    check "--record - --record-format $format > FILE: status 0" test $? -eq 0
    check "--record - --record-format $format > FILE: $format" "$format" "$tmp/redirected.$format"
done
run --record - --record-format mp4 2>/dev/null | cat >"$tmp/piped.mp4"
check "--record - --record-format mp4 into a pipe: mp4" mp4 "$tmp/piped.mp4"
check "--record - --record-format mp4 into a pipe: in fragments" grep -q moof "$tmp/piped.mp4"
if command -v script >/dev/null; then
    script -qec "timeout 30 $bin --display none --fps 0 --frames 30 --record -" /dev/null >"$tmp/tty" 2>&1
    check "--record - into a terminal: status 2" test $? -eq 2
    check "--record - into a terminal: says why" grep -q "standard output is a terminal" "$tmp/tty"
fi

# Standard output closed at start: the recording is not opened in its place.
run --record "$tmp/closed.gif" >&- 2>/dev/null
check "standard output closed: status 0" test $? -eq 0
check "standard output closed: the recording is a GIF" gif "$tmp/closed.gif"
check "standard output closed: no text in it" test "$(grep -c 'STARLIT COVE BBS' "$tmp/closed.gif")" -eq 0
check "standard output closed: it ends as a GIF does" test "$(tail -c 1 "$tmp/closed.gif")" = ';'

# Standard output a pipe that closes at once: both files are still written.
run --record "$tmp/early.gif" --screenshot "$tmp/early.png" 2>"$tmp/err" | true
check "pipe closed early: status 0" test "${PIPESTATUS[0]}" -eq 0
check "pipe closed early: the recording" gif "$tmp/early.gif"
check "pipe closed early: the screenshot" png "$tmp/early.png"
check "pipe closed early: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0

# A crash while recording removes the temporary file, then ends the program as the signal does.
for signal in SEGV ABRT BUS; do
    mkdir "$tmp/crash"
    # Not under timeout, so that the signal reaches the program itself; --frames bounds it (10 s).
    # Under AddressSanitizer its own handlers would report the signal and exit instead.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_abort=0" \
        "$bin" --display none --fps 70 --frames 700 --record "$tmp/crash/a.gif" >/dev/null 2>&1 </dev/null &
    pid=$!
    eventually one_temporary_file "$tmp/crash"
    kill -"$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    check "SIG$signal while recording: ends by the signal" test "$status" -eq $((128 + $(kill -l "$signal")))
    check "SIG$signal while recording: no temporary file left" test -z "$(ls -A "$tmp/crash")"
    rm -rf "$tmp/crash"
done

finish
