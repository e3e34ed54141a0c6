#!/bin/bash
# Where screenshots and recordings go: existing files keep their mode and owner, FIFOs and character
# devices are written into in place and never replaced, terminals and other users' planted links
# never written through, every name that cannot be written fails before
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
# A reader in its open of the FIFO (the system call it waits in: openat, or open) counts as one:
# the program's check at start must not run before the reader got there, under load too.
opening() {
    local child call
    child=$(pgrep -P "$1" -x cat) || return 1
    read -r call _ <"/proc/$child/syscall" 2>/dev/null && { [ "$call" = 257 ] || [ "$call" = 2 ]; }
}
fifo_read() { mkfifo "$1"; timeout 30 cat "$1" >"$1.got" & readers+=($!); eventually opening "$!"; }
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

# Two outputs under one name, however it is written (the same words, a dot, a link): refused
# before anything is written, never two successes of which one file survives.
mkdir "$tmp/twice"
ln -s shot.png "$tmp/twice/link.gif"
for pair in "shot.png|shot.png" "shot.png|./shot.png" "shot.png|link.gif"; do
    IFS='|' read -r shot record <<<"$pair"
    (cd "$tmp/twice" && run --screenshot "$shot" --record "$record" --record-format gif >"$tmp/out" 2>"$tmp/err")
    check "--screenshot $shot --record $record: status 2" test $? -eq 2
    check "--screenshot $shot --record $record: says why" grep -q "name the same file" "$tmp/err"
    check "--screenshot $shot --record $record: nothing written" test ! -e "$tmp/twice/shot.png"
done
rm -rf "$tmp/twice"

# Standard output a pipe that closes at once: both files are still written.
run --record "$tmp/early.gif" --screenshot "$tmp/early.png" 2>"$tmp/err" | true
check "pipe closed early: status 0" test "${PIPESTATUS[0]}" -eq 0
check "pipe closed early: the recording" gif "$tmp/early.gif"
check "pipe closed early: the screenshot" png "$tmp/early.png"
check "pipe closed early: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0

# A FIFO whose reader stops reading (opened for reading here, never read): the recording waits for
# it, but SIGTERM still ends the program within about a second, the file reported as not written.
# Filled: half the pipe's 64 KB at least (small writes each take a page of their own).
queued() { python3 -c 'import fcntl, struct, sys, termios; sys.exit(struct.unpack("i", fcntl.ioctl(3, termios.FIONREAD, b"0000"))[0] < 32768)'; }
gone() { ! kill -0 "$1" 2>/dev/null; }
for kind in mp4 gif; do
    mkfifo "$tmp/stalled.$kind"
    exec 3<>"$tmp/stalled.$kind"
    timeout 30 "$bin" --display none --fps 0 --seed 1 --record "$tmp/stalled.$kind" </dev/null >/dev/null 2>"$tmp/err" 3<&- &
    pid=$!
    within 200 queued
    check "$kind into a FIFO that is not read: filled" queued
    kill -TERM "$pid"
    within 20 gone "$pid"
    check "$kind into a FIFO that is not read: SIGTERM ends the program within 2 s" gone "$pid"
    wait "$pid"
    check "$kind into a FIFO that is not read: status 1" test $? -eq 1
    check "$kind into a FIFO that is not read: says so" grep -q "stalled.$kind: nothing reads from it any more" "$tmp/err"
    check "$kind into a FIFO that is not read: left a FIFO" is_fifo "$tmp/stalled.$kind"
    check "$kind into a FIFO that is not read: no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0
    exec 3<&-
done

# A pipe read more slowly than the recording is made (10 KB a second, as a slow link would):
# SIGTERM ends the recording, which is then written whole as the reader takes it, status 0.
slow_reader() { python3 -c 'import sys, time
out = open(sys.argv[1], "wb")
while chunk := sys.stdin.buffer.read(1024):
    out.write(chunk); time.sleep(0.1)' "$1"; }
for kind in gif mp4; do
    mkfifo "$tmp/pipe.$kind"
    slow_reader "$tmp/slow.$kind" <"$tmp/pipe.$kind" &
    reader=$!
    timeout 60 "$bin" --display none --fps 70 --seed 1 --record - --record-format "$kind" </dev/null \
        >"$tmp/pipe.$kind" 2>"$tmp/err" &
    pid=$!
    eventually sh -c 'test -s "$1"' - "$tmp/slow.$kind"
    sleep 1
    kill -TERM "$pid"
    wait "$pid"
    check "$kind into a slow pipe: SIGTERM ends it, status 0" test $? -eq 0
    wait "$reader"
    check "$kind into a slow pipe: nothing on standard error" test ! -s "$tmp/err"
    [ -s "$tmp/err" ] && cat "$tmp/err"
    rm -f "$tmp/pipe.$kind"
done
check "gif into a slow pipe: the GIF ends as a GIF does" test "$(tail -c 1 "$tmp/slow.gif")" = ';'
check "mp4 into a slow pipe: fragments to the end" sh -c 'ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1" | grep -qx "[0-9][0-9]*"' - "$tmp/slow.mp4"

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

# Links and owners, as root (CI runs as root): another user's link in a sticky directory that
# others can write is never followed, the caller's own and the directory owner's are; a replaced
# file keeps its owner, group and permissions, less setuid, setgid and sticky.
if [ "$(id -u)" -eq 0 ] && getent passwd nobody >/dev/null; then
    other=nobody
    other_group=$(id -gn nobody)
    sticky_dir() { mkdir -p "$tmp/$1"; chmod 1777 "$tmp/$1"; chown "$2" "$tmp/$1"; }
    # name | directory owner | link owner | status | whether the link's file is replaced
    link_cases=(
        "planted|root|$other|2|kept"
        "own|root|root|0|replaced"
        "owners|$other|$other|0|replaced"
    )
    for row in "${link_cases[@]}"; do
        IFS='|' read -r name dir_owner link_owner want file <<<"$row"
        sticky_dir "$name" "$dir_owner"
        printf 'secret' >"$tmp/$name.victim"
        chmod 0600 "$tmp/$name.victim"
        ln -s "$tmp/$name.victim" "$tmp/$name/advert.gif"
        chown -h "$link_owner" "$tmp/$name/advert.gif"
        run --record "$tmp/$name/advert.gif" >/dev/null 2>"$tmp/err"
        status=$?
        label="a link of $link_owner in a sticky directory of $dir_owner"
        check "$label: status $want" test "$status" -eq "$want"
        check "$label: the link stays a link" test -L "$tmp/$name/advert.gif"
        if [ "$file" = kept ]; then
            check "$label: its file is kept" test "$(cat "$tmp/$name.victim")" = secret
            check "$label: says why" grep -q 'symbolic link of another user' "$tmp/err"
        else
            check "$label: its file is replaced" gif "$tmp/$name.victim"
        fi
        check "$label: no temporary file left" test -z "$(ls -A "$tmp/$name" | grep '^\.')"
    done
    # The same link through a second one: every link on the way is held to the rule.
    sticky_dir chain root
    ln -s "$tmp/planted/advert.gif" "$tmp/chain/advert.gif"
    run --record "$tmp/chain/advert.gif" >/dev/null 2>&1
    check "a link to another user's planted link: refused" test $? -eq 2
    check "a link to another user's planted link: its file is kept" test "$(cat "$tmp/planted.victim")" = secret

    # A planted link to a directory, on the way to the name: refused; the caller's own: followed.
    for owner in "$other" root; do
        sticky_dir "by-$owner" root
        mkdir "$tmp/by-$owner.dir"
        ln -s "$tmp/by-$owner.dir" "$tmp/by-$owner/d"
        chown -h "$owner" "$tmp/by-$owner/d"
        run --record "$tmp/by-$owner/d/advert.gif" >/dev/null 2>"$tmp/err"
        status=$?
        if [ "$owner" = root ]; then
            check "a directory link of root in a sticky directory: followed" test "$status" -eq 0
            check "a directory link of root in a sticky directory: the file written there" gif "$tmp/by-$owner.dir/advert.gif"
        else
            check "a directory link of $owner in a sticky directory: refused" test "$status" -eq 2
            check "a directory link of $owner in a sticky directory: nothing written there" test -z "$(ls -A "$tmp/by-$owner.dir")"
            check "a directory link of $owner in a sticky directory: says why" grep -q 'symbolic link of another user' "$tmp/err"
        fi
    done

    # mode before | mode after, for a file of another user replaced by root
    owner_cases=("0600|600" "4755|755" "2750|750" "1644|644" "6777|777")
    for row in "${owner_cases[@]}"; do
        IFS='|' read -r before after <<<"$row"
        target="$tmp/owned-$before.gif"
        printf 'old' >"$target"
        chown "$other:$other_group" "$target"
        chmod "$before" "$target"
        run --record "$target" >/dev/null 2>&1
        check "a $before file of $other replaced: status 0" test $? -eq 0
        check "a $before file of $other replaced: a GIF" gif "$target"
        check "a $before file of $other replaced: still $other's" test "$(stat -c %U:%G "$target")" = "$other:$other_group"
        check "a $before file of $other replaced: mode $after" mode_is "$target" "$after"
    done
else
    echo "skipped: links and owners of another user (needs root and the user nobody)"
fi

# Never into a terminal: a pseudo-terminal named as the recording is refused.
for option in --record; do
    python3 - "$bin" "$option" >"$tmp/pty" 2>&1 <<'PY'
import os, subprocess, sys
master, slave = os.openpty()
name = os.ttyname(slave)
r = subprocess.run([sys.argv[1], "--display", "none", "--fps", "0", "--frames", "5", sys.argv[2], name],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
os.set_blocking(master, False)
try:
    written = os.read(master, 65536)
except BlockingIOError:
    written = b""
print(r.returncode, len(written))
sys.stdout.write(r.stderr.decode(errors="replace"))
PY
    check "$option into a terminal: refused, nothing written" grep -q '^2 0$' "$tmp/pty"
    check "$option into a terminal: says why" grep -q 'will not write into the terminal' "$tmp/pty"
done

# A name's control characters are shown escaped in the message, never sent to the terminal.
run --record "$tmp/no"$'\e[31m'"dir"$'\n'"/x.gif" >/dev/null 2>"$tmp/err"
check "a name with control characters: status 2" test $? -eq 2
check "a name with control characters: shown escaped" grep -qF 'no\x1b[31mdir\n' "$tmp/err"
check "a name with control characters: no escape byte in the message" test "$(grep -c $'\e' "$tmp/err")" -eq 0
check "a name with control characters: one line" test "$(wc -l <"$tmp/err")" -eq 1

finish
