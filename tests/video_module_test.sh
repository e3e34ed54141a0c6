#!/bin/bash
# The video recorder as a module: a run without a video maps none of FFmpeg's libraries (nor
# the module), a video run loads it from beside the program, installed and in the build folder;
# a program without its module says so before anything starts; an MP4 file has its index first,
# one into a pipe is fragmented; a full disk while writing a video names the lack of space and
# leaves no file behind (a small tmpfs, as root).
set -u
bin=$1
build=$2
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
mounted=""
trap '[ -n "$mounted" ] && umount "$mounted"; rm -rf "$tmp"' EXIT

# The shared objects a run loads, as the dynamic linker reports them.
loaded() { LD_DEBUG=libs timeout 60 "$@" 2>&1 >/dev/null </dev/null | grep -o 'calling init: [^ ]*' | sed 's/calling init: //'; }

check "the program itself needs no FFmpeg library" sh -c "! readelf -d '$bin' | grep -q 'libav\|libsw'"
loaded "$bin" --display none --frames 1 >"$tmp/plain"
check "a run without a video loads some libraries (the check works)" grep -q libc.so "$tmp/plain"
check "a run without a video maps no FFmpeg library" sh -c "! grep -q 'libav\|libsw\|starlit-video' '$tmp/plain'"
loaded "$bin" --display none --frames 2 --record "$tmp/x.webm" >"$tmp/video"
check "a video run loads the module and FFmpeg's libraries" sh -c "grep -q starlit-video.so '$tmp/video' && grep -q libavcodec '$tmp/video'"

# The MP4's boxes from the top: ftyp, then moov before mdat; into a pipe, fragments (moof).
boxes() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at, names = 0, []
while at + 8 <= len(data):
    size, name = struct.unpack(">I4s", data[at:at + 8])
    if size == 1: size = struct.unpack(">Q", data[at + 8:at + 16])[0]
    names.append(name.decode("latin-1"))
    if size < 8: break
    at += size
print(" ".join(names))
PY
}
timeout 60 "$bin" --display none --fps 0 --frames 20 --record "$tmp/first.mp4" >/dev/null
first=$(boxes "$tmp/first.mp4")
check "an MP4 file has its index first: $first" sh -c "echo '$first' | grep -q '^ftyp \(free \)\?moov .*mdat'"
mkfifo "$tmp/pipe.mp4"
cat "$tmp/pipe.mp4" >"$tmp/piped" &
reader=$!
timeout 60 "$bin" --display none --fps 0 --frames 20 --record "$tmp/pipe.mp4" >/dev/null
wait $reader
piped=$(boxes "$tmp/piped")
check "an MP4 into a pipe is fragmented: $(echo "$piped" | cut -c1-40)..." sh -c "echo '$piped' | grep -q '^ftyp moov moof mdat'"

# Installed by cmake --install: the module in the library folder, found from the program's.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
module=$(find "$tmp/prefix" -name starlit-video.so)
check "installed: the module in LIBDIR/starlit-advert" sh -c "echo '$module' | grep -q '/lib[^/]*/\(.*/\)\?starlit-advert/starlit-video.so$'"
timeout 60 "$tmp/prefix/bin/starlit-advert" --display none --fps 0 --frames 5 --record "$tmp/installed.webm" >/dev/null 2>"$tmp/err"
check "installed: a video is recorded" test -s "$tmp/installed.webm"

# The program alone, without its module: a video cannot be asked for, the reason said at once.
mkdir "$tmp/alone"
cp "$bin" "$tmp/alone/starlit-advert"
timeout 60 "$tmp/alone/starlit-advert" --display none --frames 5 --record "$tmp/alone.mp4" >/dev/null 2>"$tmp/err"
status=$?
check "without its module: status 2" test $status -eq 2
check "without its module: says the module is not installed" grep -q "module is not installed" "$tmp/err"
check "without its module: no file" test ! -e "$tmp/alone.mp4"
timeout 60 "$tmp/alone/starlit-advert" --display none --frames 5 --record "$tmp/alone.gif" >/dev/null 2>&1
check "without its module: a GIF is still recorded" test -s "$tmp/alone.gif"

# A full disk: a tmpfs of 256 KB, filled by a video of several hundred frames.
if [ "$(id -u)" -eq 0 ] && mkdir "$tmp/small" && mount -t tmpfs -o size=256k tmpfs "$tmp/small" 2>/dev/null; then
    mounted="$tmp/small"
    for name in full.mp4 full.webm; do
        timeout 120 "$bin" --display none --fps 0 --frames 1400 --record "$tmp/small/$name" >/dev/null 2>"$tmp/err"
        status=$?
        check "$name on a full disk: status 1" test $status -eq 1
        check "$name on a full disk: names the lack of space" grep -q "cannot write $tmp/small/$name: No space left on device" "$tmp/err"
        check "$name on a full disk: no file left" test -z "$(ls -A "$tmp/small")"
        [ $status -eq 1 ] || cat "$tmp/err"
    done
    umount "$mounted" && mounted=""
else
    echo "skipped: the full disk (needs root to mount a small tmpfs)"
fi

finish
