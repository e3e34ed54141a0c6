#!/bin/bash
# The video recorder as a module: a run without a video maps none of FFmpeg's libraries (nor
# the module), a video run loads it from its one place, installed and in the build folder;
# a program without its module says so before anything starts; an MP4 file has its index first,
# one into a pipe is fragmented; a full disk while writing a video names the lack of space and
# leaves no file behind (a small tmpfs, as root).
# The module is loaded only from where no other user could have put it, and only when it is
# whole, of this machine and of this build: one planted beside a copy of the program in a folder
# that others may write, one where a built program's would be beside a copy, one in a folder
# writable by its group or (as root) another user's, of another build, cut short, no ELF file or
# of another machine each get their message (status 2, before the animation) and no crash.
set -u
bin=$1
build=$2
source "$(dirname "$0")/lib.sh"
export LC_ALL=C TERM=dumb
tmp=$(mktemp -d)
mounted=""
safe=""
trap '[ -n "$mounted" ] && umount "$mounted"; rm -rf "$tmp"; [ -n "$safe" ] && rm -rf "$safe"' EXIT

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

check "the built program is in a folder no other user could change (as the module must be)" safe_folder "$build"
loaded "$bin" --display none --frames 2 --record "$tmp/built.webm" >"$tmp/built"
check "built: the module loaded is the build folder's" grep -qx "$(realpath "$build")/lib/starlit-advert/starlit-video.so" "$tmp/built"

# Installed by cmake --install: the module in the library folder, found from the program's. Into
# a folder outside the build folder (a program inside it counts as the build's) that no other
# user could change: beside the build folder.
outside=$(dirname "$(realpath "$build")")
if safe_folder "$outside" && safe=$(mktemp -d "$outside/module-test.XXXXXX"); then
    chmod 755 "$safe"
    cmake --install "$build" --prefix "$safe/prefix" >/dev/null
    module=$(find "$safe/prefix" -name starlit-video.so)
    program=$safe/prefix/bin/starlit-advert
    check "installed: the module in LIBDIR/starlit-advert" sh -c "echo '$module' | grep -q '/lib[^/]*/\(.*/\)\?starlit-advert/starlit-video.so$'"
    loaded "$program" --display none --fps 0 --frames 5 --record "$tmp/installed.webm" >"$tmp/installed"
    check "installed: a video is recorded" test -s "$tmp/installed.webm"
    check "installed: the module loaded is the installed one" grep -qx "$(realpath "$module")" "$tmp/installed"
else
    safe=""
    echo "skipped: the installed program (no folder beside the build folder that only this user can change)"
fi

# refused NAME PROGRAM CAUSE: a video run of PROGRAM ends at once with status 2 and a message that
# names CAUSE, no file, and no planted module's entry point called (its marker file).
refused() {
    rm -f "$tmp/loaded" "$tmp/called" "$tmp/refused.mp4"
    timeout 60 "$2" --display none --frames 5 --record "$tmp/refused.mp4" >/dev/null 2>"$tmp/err" </dev/null
    local status=$?
    check "$1: status 2 (not a crash)" test $status -eq 2
    check "$1: the message names the cause" grep -q "cannot load the video recorder: .*$3" "$tmp/err"
    check "$1: no file" test ! -e "$tmp/refused.mp4"
    check "$1: its entry point is not called" test ! -e "$tmp/called"
    { [ $status -eq 2 ] && grep -q "$3" "$tmp/err"; } || cat "$tmp/err"
}

# Modules to plant, whose code leaves marker files: $tmp/loaded when loaded (its constructor),
# $tmp/called when its entry point is called. One has the entry point of an older build, one this
# build's entry point with another build's identity.
compiler=$(type -P cc || type -P gcc || type -P clang)
entry=$(nm -D --defined-only "$build/lib/starlit-advert/starlit-video.so" | awk '/ starlit_video_recorder_/ {print $3}')
if [ -n "$compiler" ]; then
    cat >"$tmp/planted.c" <<END
#include <stdio.h>
static void mark(const char* name) { FILE* f = fopen(name, "w"); if (f) fclose(f); }
__attribute__((constructor)) static void loaded(void) { mark("$tmp/loaded"); }
void* starlit_video_recorder_2(void) { mark("$tmp/called"); return 0; }
END
    cat >"$tmp/other_build.c" <<END
#include <stdio.h>
const char starlit_video_module_build[] = "0.0.1+0123456789abcdef";
void* $entry(void) { FILE* f = fopen("$tmp/called", "w"); if (f) fclose(f); return 0; }
END
    "$compiler" -shared -fPIC -o "$tmp/planted.so" "$tmp/planted.c" &&
        "$compiler" -shared -fPIC -o "$tmp/other_build.so" "$tmp/other_build.c" || compiler=""
fi

# A copy of the program below /tmp, and another user's module planted at its installed place
# relative to it (their folder beside the copy): refused, never loaded. (As root, who can give the
# folder to another user.)
if [ -n "$compiler" ] && [ -n "$safe" ]; then
    place=$(realpath --relative-to="$safe/prefix/bin" "$module")
    mkdir -p "$tmp/copy/bin" "$(dirname "$tmp/copy/bin/$place")"
    cp "$bin" "$tmp/copy/bin/starlit-advert"
    cp "$tmp/planted.so" "$tmp/copy/bin/$place"
    chmod -R go-w "$tmp/copy"
    planted=$(realpath "$(dirname "$(dirname "$tmp/copy/bin/$place")")")
    if [ "$(id -u)" -eq 0 ] && chown -R nobody "$planted" 2>/dev/null; then
        refused "another user's module planted below /tmp" "$tmp/copy/bin/starlit-advert" \
            "could have been changed by another user: $planted.* belongs to another user"
        check "another user's module planted below /tmp: not loaded" test ! -e "$tmp/loaded"
        chown -R 0 "$planted"
    else
        echo "skipped: another user's planted module (giving a folder to another user needs root)"
    fi
    # A copy in a safe folder with the module where a built program's would be beside it: that is
    # not its place, and no second place is tried.
    mkdir -p "$safe/copy/lib/starlit-advert"
    cp "$bin" "$safe/copy/starlit-advert"
    cp "$tmp/planted.so" "$safe/copy/lib/starlit-advert/starlit-video.so"
    timeout 60 "$safe/copy/starlit-advert" --display none --frames 5 --record "$tmp/copy.mp4" >/dev/null 2>"$tmp/err"
    check "a copy with a module beside it as in the build folder: status 2" test $? -eq 2
    check "a copy with a module beside it as in the build folder: not installed" grep -q "module is not installed" "$tmp/err"
    check "a copy with a module beside it as in the build folder: not loaded" test ! -e "$tmp/loaded"
else
    echo "skipped: the planted modules (no C compiler, or no safe folder for the program)"
fi

# The installed module replaced by each of these in turn, and put back.
if [ -n "$safe" ]; then
    cp "$module" "$tmp/real.so"
    size=$(stat -c %s "$tmp/real.so")
    folder=$(dirname "$module")
    cases=("cut short to half|truncate|$((size / 2))|is damaged: it ends before its contents do"
           "cut short to a tenth|truncate|$((size / 10))|is damaged: it ends before its contents do"
           "cut short to 1000 bytes|truncate|1000|is damaged"
           "cut short within its ELF header|truncate|40|is damaged: it ends within its ELF header"
           "that is no ELF file|text||is not a shared object (not an ELF file)"
           "built for another machine|machine||is built for another kind of machine"
           "in a folder writable by its group|group||the folder $folder is writable by its group")
    [ -n "$compiler" ] && cases+=("of an older build (its entry point)|copy|$tmp/planted.so|is from another build of the program"
                                  "of another build (its identity)|copy|$tmp/other_build.so|is from another build of the program (this program is build [^,]*, the module build 0.0.1+0123456789abcdef)")
    [ "$(id -u)" -eq 0 ] && cases+=("in a folder of another user's|nobody|$folder|the folder $folder belongs to another user"
                                    "that is another user's file|nobody|$module|$module belongs to another user")
    for c in "${cases[@]}"; do
        IFS='|' read -r name how arg cause <<<"$c"
        cp "$tmp/real.so" "$module"
        case $how in
            truncate) truncate -s "$arg" "$module" ;;
            text) echo "not a module" >"$module" ;;
            machine) printf '\x28\x00' | dd of="$module" bs=1 seek=18 conv=notrunc status=none ;;  # EM_ARM
            copy) cp "$arg" "$module" ;;
            group) chmod g+w "$folder" ;;
            nobody) chown nobody "$arg" ;;
        esac
        refused "a module $name" "$program" "$cause"
        chmod g-w "$folder"
        chown "$(id -u)" "$folder" "$module"
    done
    cp "$tmp/real.so" "$module"
    timeout 60 "$program" --display none --fps 0 --frames 5 --record "$tmp/again.webm" >/dev/null
    check "installed: the module put back is loaded again" test -s "$tmp/again.webm"
fi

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
