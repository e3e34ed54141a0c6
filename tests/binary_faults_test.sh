#!/bin/bash
# The real binary under faults from outside. A file size limit (ulimit -f), too little memory
# (ulimit -v, for a video's encoder too) or too few threads (ulimit -u): one line that names the
# cause, status 1, never an abort, and no file left behind, temporary or partial. A display whose server takes the
# connection and never answers (a stale SSH forwarding): counts as none within a moment, with
# --display window and --display auto alike. A recording into a reader that leaves or a full
# device: the run ends at once. Standard output open for reading only: says so.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require python3
dir=$(mktemp -d)
chmod 755 "$dir"
listener=""
program=""
trap '[ -n "$listener" ] && kill "$listener" 2>/dev/null; rm -rf "$dir"; [ -n "$program" ] && rm -rf "$program"' EXIT

# one_line_status_1 NAME CAUSE: the last run said one line naming CAUSE and ended with status 1,
# leaving nothing in $dir/rec.
one_line_status_1() {
    check "$1: status 1" test "$status" -eq 1
    check "$1: one line on standard error" test "$(wc -l <"$dir/err")" -eq 1
    check "$1: it names the cause" grep -q "$2" "$dir/err"
    check "$1: no file left, temporary or partial" test -z "$(ls -A "$dir/rec")"
    cat "$dir/err"
}
fresh() { rm -rf "$dir/rec"; mkdir -m 777 "$dir/rec"; }

# The file size limit: the write that crosses it fails (SIGXFSZ ends nothing), the recording is
# given up at the end. 100 blocks: 102,400 bytes.
for name in a.gif a.mp4 a.webm; do
    fresh
    (ulimit -f 100; exec timeout 60 "$bin" --display none --fps 0 --frames 3000 --record "$dir/rec/$name" >/dev/null 2>"$dir/err" </dev/null)
    status=$?
    cause="File too large"
    [ "$name" = a.gif ] || cause="cannot write $dir/rec/$name"
    one_line_status_1 "ulimit -f, $name" "$cause"
done

# Too little memory, and too few threads. AddressSanitizer reserves more address space than any
# such limit allows, and a limit on threads does not hold for root: those cases run as nobody.
if [ -n "${ASAN_OPTIONS+set}" ] || ldd "$bin" | grep -q libasan; then
    echo "skipped: ulimit -v under AddressSanitizer"
else
    # The smallest limit (in steps of 25 MB) at which the program loads, which is too little for
    # a GIF at scale 16 (5120x3840).
    for limit in $(seq 100000 25000 600000); do
        fresh
        (ulimit -v "$limit"; exec timeout 60 "$bin" --display none --fps 0 --frames 30 --record "$dir/rec/a.gif" --record-scale 16 >/dev/null 2>"$dir/err" </dev/null)
        status=$?
        grep -q "error while loading shared libraries" "$dir/err" || break
    done
    echo "ulimit -v $limit"
    # A thread's stack is address space too: the limit may be met starting one.
    one_line_status_1 "ulimit -v" "^starlit-advert: \(out of memory\|cannot start a thread: Resource temporarily unavailable\)$"
    # A video at its largest scale (VP9's is 12) with room for the module but not for its encoder
    # (400 MB), and with room for the encoder to start but not to encode (1 GB for VP9 at 3840x2880
    # and for H.264 at 5120x3840, whose frames in flight are fewer at that size): the encoders'
    # libraries lose the cause in their codes (libvpx's is "invalid data", x264's "an external
    # library"), the message names it. (x264 says so on standard error itself, a line of its own
    # before the program's.)
    for run in "400000 a.webm 12" "400000 a.mp4 16" "1000000 a.webm 12" "1000000 a.mp4 16"; do
        read -r limit name scale <<<"$run"
        fresh
        (ulimit -v "$limit"; exec timeout 60 "$bin" --display none --fps 0 --frames 10 --record "$dir/rec/$name" --record-scale "$scale" >/dev/null 2>"$dir/err" </dev/null)
        status=$?
        check "ulimit -v $limit, $name: status 1" test $status -eq 1
        check "ulimit -v $limit, $name: says out of memory" grep -q "^starlit-advert: --record: cannot write $dir/rec/$name: cannot \(open the encoder\|encode\): out of memory$" "$dir/err"
        check "ulimit -v $limit, $name: no file left, temporary or partial" test -z "$(ls -A "$dir/rec")"
        tail -1 "$dir/err"
    done
fi
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    mkdir -m 777 "$dir/nobody"
    # A copy of the program that nobody can reach (the build folder may be in root's home),
    # installed with its video module, in a folder that no other user could change (the module is
    # loaded from nowhere else): beside the build folder, or else in /run.
    build=$(dirname "$(realpath "$bin")")
    for place in "$(dirname "$build")" /run; do
        if setpriv --reuid 65534 --regid 65534 --clear-groups test -x "$place" && safe_folder "$place"; then
            program=$(mktemp -d "$place/faults-program.XXXXXX") && break
        fi
    done
    names="a.gif a.mp4"
    if [ -n "$program" ]; then
        chmod 755 "$program"
        cmake --install "$build" --prefix "$program" >/dev/null
        chmod -R a+rX "$program"
        copy=$program/bin/$(basename "$bin")
    else
        echo "skipped: ulimit -u 1, a.mp4 (no folder that nobody can reach and no other user could change)"
        names="a.gif"
        copy=$dir/program/$(basename "$bin")
        mkdir -m 755 "$dir/program" && cp "$bin" "$copy"
    fi
    for name in $names; do
        fresh
        rm -f "$dir/nobody/err"
        # (LeakSanitizer needs a thread of its own to look for leaks at the end.)
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 60 setpriv --reuid 65534 --regid 65534 --clear-groups bash -c \
            'ulimit -u 1; exec "$0" --display none --fps 0 --frames 300 --record "$1" >/dev/null 2>"$2" </dev/null' \
            "$copy" "$dir/rec/$name" "$dir/nobody/err"
        status=$?
        cp "$dir/nobody/err" "$dir/err"
        cause="cannot start a thread"
        [ "$name" = a.gif ] || cause="cannot open the encoder"
        one_line_status_1 "ulimit -u 1, $name" "$cause"
    done
else
    echo "skipped: ulimit -u (needs root, to run as nobody)"
fi

# A server that takes the connection and never answers, on a local socket (DISPLAY=:N, the
# abstract socket Xlib tries first) and over TCP (DISPLAY=127.0.0.1:N, port 6000 + N).
python3 -c '
import os, socket, sys, time
for n in range(700, 800):
    try:
        local = socket.socket(socket.AF_UNIX)
        local.bind("\0/tmp/.X11-unix/X%d" % n)
        tcp = socket.socket()
        tcp.bind(("127.0.0.1", 6000 + n))
        break
    except OSError:
        continue
local.listen(8); tcp.listen(8)
print(n, flush=True)
held = []
end = time.monotonic() + 240  # a bound of its own, in case nobody stops it
while time.monotonic() < end:
    import select
    r, _, _ = select.select([local, tcp], [], [], 1)
    held += [s.accept()[0] for s in r]  # taken, and never answered
' >"$dir/display" &
listener=$!
eventually test -s "$dir/display"
n=$(cat "$dir/display")
for display in ":$n" "127.0.0.1:$n"; do
    start=$(date +%s.%N)
    DISPLAY=$display timeout 30 "$bin" --display window --frames 10 >/dev/null 2>"$dir/err" </dev/null
    status=$?
    took=$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")
    echo "DISPLAY=$display, --display window: status $status after $took s"
    check "DISPLAY=$display never answers, --display window: status 1" test "$status" -eq 1
    check "DISPLAY=$display never answers, --display window: ended within 2 s" below "$took" 2
    check "DISPLAY=$display never answers, --display window: says so" grep -q "did not answer within 300 ms" "$dir/err"
    r=$(DISPLAY=$display timeout 30 python3 "$fake" --key-after 1.5 -- "$bin" --display auto)
    echo "DISPLAY=$display, --display auto: $r"
    check "DISPLAY=$display never answers, --display auto: the terminal, ended by the key" test "$(field status "$r")" = 0
    check "DISPLAY=$display never answers, --display auto: drawn in the terminal" test "$(field bytes "$r")" -gt 10000
done

# A recording whose bytes can go nowhere any more: a reader that leaves (head -c 3000; SIGPIPE is
# ignored, so the write fails with EPIPE), paced and unpaced, and a full device (/dev/full, written
# in place: ENOSPC). The run ends within a few seconds, with one line naming the cause and status 1
# (a streamed MP4's first fragment ends at its second key frame, five seconds in: only then is
# anything written).
while IFS='|' read -r name options into cause; do
    [ -n "$name" ] || continue
    start=$(date +%s.%N)
    if [ "$into" = head ]; then
        # shellcheck disable=SC2086 # the options are words
        timeout 20 "$bin" --display none $options 2>"$dir/err" </dev/null | head -c 3000 >/dev/null
        status=${PIPESTATUS[0]}
    else
        # shellcheck disable=SC2086
        timeout 20 "$bin" --display none $options >/dev/null 2>"$dir/err" </dev/null
        status=$?
    fi
    took=$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")
    echo "$name: status $status after $took s"
    check "$name: status 1" test "$status" -eq 1
    check "$name: ended within 12 s" below "$took" 12
    check "$name: one line on standard error" test "$(wc -l <"$dir/err")" -eq 1
    check "$name: it names the cause" grep -q "$cause" "$dir/err"
    cat "$dir/err"
done <<'EOF'
a GIF into a reader that leaves, paced|--record -|head|^starlit-advert: --record: cannot write standard output: the reader went away$
a GIF into a reader that leaves, unpaced|--fps 0 --record -|head|^starlit-advert: --record: cannot write standard output: the reader went away$
an MP4 into a reader that leaves, paced|--record-format mp4 --record -|head|^starlit-advert: --record: cannot write standard output: the reader went away$
a WebM into a reader that leaves, unpaced|--fps 0 --record-format webm --record -|head|^starlit-advert: --record: cannot write standard output: the reader went away$
a GIF into a full device|--record /dev/full|none|^starlit-advert: --record: cannot write /dev/full: No space left on device$
a GIF into a full device, unpaced|--fps 0 --record /dev/full|none|^starlit-advert: --record: cannot write /dev/full: No space left on device$
EOF

# A folder that fills up (a 64 KB tmpfs, in a mount namespace of its own that ends with the run):
# the same, and the unfinished file is removed. Only where a tmpfs can be mounted (root).
mkdir "$dir/full"
if timeout 20 unshare --mount sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' - "$dir/full" 2>/dev/null; then
    timeout 20 unshare --mount sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" && "$2" --display none --record "$1/a.gif" \
        >/dev/null 2>"$3" </dev/null; echo "$? $(ls -A "$1" | wc -l)" >"$4"' - "$dir/full" "$bin" "$dir/err" "$dir/ended"
    read -r status left <"$dir/ended"
    check "a GIF into a folder that fills up: status 1" test "$status" -eq 1
    check "a GIF into a folder that fills up: one line naming the cause" \
        grep -qx "starlit-advert: --record: cannot write $dir/full/a.gif: No space left on device" "$dir/err"
    check "a GIF into a folder that fills up: no file left, temporary or partial" test "$left" -eq 0
    cat "$dir/err"
else
    echo "skipped: a folder that fills up (no tmpfs can be mounted here)"
fi

# Standard output opened for reading only: it cannot be written, and the message says why.
echo text >"$dir/read-only"
for name in - /dev/stdout; do
    timeout 20 "$bin" --display none --frames 10 --record "$name" 1<"$dir/read-only" 2>"$dir/err" </dev/null
    status=$?
    check "--record $name into standard output open for reading: status 2" test "$status" -eq 2
    check "--record $name into standard output open for reading: says so" \
        grep -qx "starlit-advert: --record: cannot write standard output: it is open for reading only" "$dir/err"
    check "--record $name into standard output open for reading: the file is as it was" \
        test "$(cat "$dir/read-only")" = text
    cat "$dir/err"
done
finish
