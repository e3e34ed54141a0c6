#!/bin/bash
# The Windows program under Wine: cross-built here (make windows's steps, into a folder of the ci
# build tree), then run in a Wine prefix of the test's own. Its frames, GIF, ANSI animation and
# PNG are the Linux program's bytes; names in UTF-8 and longer than MAX_PATH are written, and
# messages name files as typed; a video is refused, status 2; in Wine's console (a tmux pane) it
# draws, a key ends it with status 0 and the exit screen is the screen it leaves (read from the
# bytes the console was sent); Ctrl+C ends a recording as a key does, the file finished and no
# temporary file left.
set -u
linux=$1 source_dir=$2 build=$3
source "$(dirname "$0")/lib.sh"
require wine wineserver x86_64-w64-mingw32-g++-posix dpkg-source tmux
[ -f /usr/x86_64-w64-mingw32/include/zlib.h ] || { echo "skipped: libz-mingw-w64-dev is not installed (make test installs it)"; exit 77; }
if [ -z "$(apt-cache showsrc libpng1.6 2>/dev/null | head -1)" ]; then
    echo "skipped: apt has no Debian source lists, which the Windows build's libpng comes from (make test adds them)"
    exit 77
fi

test_folder stop_wine

# The build: libpng once for the folder, then the program.
mkdir -p "$build"
if ! "$source_dir/tools/build-windows-deps" "$build/deps" >"$tmp/deps.log" 2>&1; then
    cat "$tmp/deps.log"
    echo "FAILED: libpng for MinGW did not build"
    exit 1
fi
if ! { cmake -S "$source_dir" -B "$build/program" --toolchain "$source_dir/cmake/mingw-w64.cmake" \
           -DSTARLIT_WINDOWS_DEPS="$build/deps/prefix" -DCMAKE_BUILD_TYPE=Release -DSTARLIT_WERROR=ON \
           -DSTARLIT_TESTS=OFF -DSTARLIT_BENCHMARKS=OFF &&
       cmake --build "$build/program" -j 2 --target starlit-advert; } >"$tmp/build.log" 2>&1; then
    tail -40 "$tmp/build.log"
    echo "FAILED: the Windows program did not build"
    exit 1
fi
exe=$build/program/starlit-advert.exe
check "the Windows program is an x86-64 PE" sh -c 'x86_64-w64-mingw32-objdump -f "$1" | grep -q "file format pei-x86-64"' - "$exe"

# Wine: a prefix of the test's own, no display (the console needs none), no Mono or Gecko asked for.
unset DISPLAY WAYLAND_DISPLAY
use_wine
if ! timeout 180 wine wineboot -i >"$tmp/wineboot.log" 2>&1; then
    cat "$tmp/wineboot.log"
    echo "FAILED: the Wine prefix was not made"
    exit 1
fi
# win PATH: the Windows name of a file of the test's.
win() { printf 'Z:%s' "${1//\//\\}"; }
# windows ARGS...: the program under Wine, bounded, without a console (files on standard output
# and error).
windows() { timeout 60 wine "$exe" "$@" </dev/null; }

# The golden frames, byte for byte: the Windows program's screenshot of each is the PNG the
# Linux program writes, and the one kept in tests/golden.
for frame in 1 14 15 200 201 399 400 3120 3121 3600; do
    name=$(printf 'frame-%04d.png' "$frame")
    windows --display none --fps 0 --seed 1234.5 --frames "$frame" --screenshot "$(win "$tmp/w-$name")" >"$tmp/w-out" 2>"$tmp/w-err"
    status=$?
    "$linux" --display none --fps 0 --seed 1234.5 --frames "$frame" --screenshot "$tmp/l-$name" >/dev/null 2>&1 </dev/null
    check "frame $frame: status 0, the Linux program's PNG and the golden one" \
        sh -c '[ "$1" -eq 0 ] && cmp -s "$2" "$3" && cmp -s "$2" "$4"' - "$status" "$tmp/w-$name" "$tmp/l-$name" \
        "$source_dir/tests/golden/$name" || cat "$tmp/w-err"
done
expected_exit_screen >"$tmp/expected"
check "the exit screen on standard output, as on Linux" cmp -s "$tmp/w-out" "$tmp/expected"
check "nothing on standard error" test ! -s "$tmp/w-err"

# The recordings the Windows build makes, byte for byte the Linux program's.
for kind in gif ans; do
    windows --display none --fps 0 --seed 1234.5 --frames 300 --record "$(win "$tmp/w.$kind")" >/dev/null 2>"$tmp/w-err"
    status=$?
    "$linux" --display none --fps 0 --seed 1234.5 --frames 300 --record "$tmp/l.$kind" >/dev/null 2>&1 </dev/null
    check "--record .$kind: status 0, the Linux program's bytes" sh -c '[ "$1" -eq 0 ] && cmp -s "$2" "$3"' - "$status" "$tmp/w.$kind" "$tmp/l.$kind" ||
        cat "$tmp/w-err"
done
windows --display none --fps 0 --frames 300 --record - >"$tmp/w-stdout.gif" 2>"$tmp/w-err"
check "--record - : a whole GIF on standard output" sh -c 'head -c 6 "$1" | grep -q GIF89a && tail -c 1 "$1" | od -An -tx1 | grep -q 3b' - "$tmp/w-stdout.gif"

# Names: UTF-8 through the wide API, a name longer than MAX_PATH, a file replaced whole.
mkdir -p "$tmp/names"
windows --display none --fps 0 --seed 1234.5 --frames 200 --screenshot "$(win "$tmp/names/stärlit ✨ cove.png")" >/dev/null 2>"$tmp/w-err"
check "a UTF-8 name is written under that name" cmp -s "$tmp/names/stärlit ✨ cove.png" "$source_dir/tests/golden/frame-0200.png"
long=$tmp/names
for part in $(seq 1 6); do long=$long/$(printf 'a%.0s' $(seq 1 50))$part; done
mkdir -p "$long"
windows --display none --fps 0 --seed 1234.5 --frames 200 --screenshot "$(win "$long/shot.png")" >/dev/null 2>"$tmp/w-err"
check "a name of ${#long} characters is written" cmp -s "$long/shot.png" "$source_dir/tests/golden/frame-0200.png" || cat "$tmp/w-err"
echo "not a picture" >"$tmp/names/old.png"
windows --display none --fps 0 --seed 1234.5 --frames 200 --screenshot "$(win "$tmp/names/old.png")" >/dev/null 2>"$tmp/w-err"
check "a file there is replaced whole, no temporary file left" \
    sh -c 'cmp -s "$1" "$2" && [ -z "$(find "$3" -name "*.part")" ]' - "$tmp/names/old.png" "$source_dir/tests/golden/frame-0200.png" "$tmp/names"
windows --display none --fps 0 --frames 5 --screenshot "$(win "$tmp/no such folder/shot.png")" >/dev/null 2>"$tmp/w-err"
status=$?
check "a folder that is not there: status 2, says so" sh -c '[ "$1" -eq 2 ] && grep -q "no directory" "$2"' - "$status" "$tmp/w-err" || cat "$tmp/w-err"

# Names in messages read as typed, a backslash one backslash; what could drive the console is
# still escaped.
said="starlit-advert: --screenshot: cannot write $(win "$tmp/no such folder/shot.png"): no directory $(win "$tmp/no such folder")"
check "the folder's message names it as typed" grep -qxF -- "$said" "$tmp/w-err" || cat "$tmp/w-err"
windows --display none --frames 5 --screenshot "C:\\Users\\ann\\a$(printf '\033')[2Jb.gif" >/dev/null 2>"$tmp/w-err"
said="starlit-advert: --screenshot 'C:\\Users\\ann\\a\\x1b[2Jb.gif': expected a file name ending in .png"
check "an option's file name as typed, its escape character escaped" grep -qxF -- "$said" "$tmp/w-err" || cat "$tmp/w-err"

# A video: this build records none, and says so before anything starts.
windows --display none --fps 0 --frames 5 --record "$(win "$tmp/w.mp4")" >"$tmp/w-out" 2>"$tmp/w-err"
status=$?
check "--record .mp4: status 2, 'this build records no video', nothing written" \
    sh -c '[ "$1" -eq 2 ] && grep -q "this build records no video" "$2" && [ ! -e "$3" ] && [ ! -s "$4" ]' - "$status" "$tmp/w-err" "$tmp/w.mp4" "$tmp/w-out" ||
    cat "$tmp/w-err"

# In Wine's console: a tmux pane, which Wine takes as its console. Every byte the pane is sent is
# kept ($tmp/pane.bytes, tmux's pipe-pane; Wine starts once it is attached).
cat >"$tmp/in-console.sh" <<SCRIPT
#!/bin/bash
export TERM=xterm-256color WINEPREFIX='$WINEPREFIX' TMPDIR='$TMPDIR' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
for _ in \$(seq 100); do [ -e '$tmp/pane.bytes' ] && break; sleep 0.1; done
wine '$exe' "\$@" 2>'$tmp/console-err'
echo "STATUS=\$?"
exec sleep 60
SCRIPT
chmod +x "$tmp/in-console.sh"
# Wine's console hands the program's escape sequences on to the pane, but counts each of their
# characters as a cell: where its count passes the pane's width it sends a line break of its own
# (CR LF, which the pane's terminal makes CR CR LF), in the middle of whatever is being written,
# a sequence or a word. Where that falls depends on how many bytes were drawn before, so on the
# frame at which the key ended the advert (fewer are drawn under load): the pane's own rows then
# show the exit screen broken at a place that changes from run to run, and no wait mends it. What
# the program wrote is read instead: the pane's bytes with Wine's breaks taken out.
program_wrote() {
    python3 -c 'import sys; sys.exit(0 if sys.argv[2].encode() in open(sys.argv[1], "rb").read().replace(b"\r\r\n", b"") else 1)' \
        "$tmp/pane.bytes" "$1"
}
# The screen the program leaves: its bytes from its last return to the normal screen on (where it
# writes by positions, no line break of its own), Wine's breaks taken out, shown in a pane of the
# same size (its terminal not echoing what tmux answers); its row N read as row_is reads one.
replay_last_screen() {
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read().replace(b"\r\r\n", b""); sys.stdout.buffer.write(d[d.rfind(b"\x1b[?1049l"):])' \
        "$tmp/pane.bytes" >"$tmp/last-screen.bytes"
    tmux_run new-session -d -s replay -x 100 -y 40 "stty -echo; cat '$tmp/last-screen.bytes'; exec sleep 60"
}
replayed_has() { tmux_run capture-pane -p -t replay | grep -q -- "$1"; }
replayed_row_is() { test "$(tmux_run capture-pane -p -t replay | sed -n "$1p")" = "$2"; }
start_tmux 100 40 "$tmp/in-console.sh --display terminal --terminal-graphics blocks --seed 1234.5"
tmux_run pipe-pane -o "cat >'$tmp/pane.bytes'"
check "the console shows the advert in half blocks" within 300 pane_has '▀'
check "the console is sent the first message" within 300 program_wrote 'Lots of Online Games!'
tmux_run send-keys x
check "a key ends it: status 0" within 200 pane_has '^STATUS=0$'
# The status is written after the program has ended: once it is among the pane's bytes, so is
# all that Wine's console was sent.
check "the pane's bytes are all kept" within 100 program_wrote 'STATUS=0'
check "the console's normal screen is back" alternate_is 0
replay_last_screen
check "its last screen is shown again" within 50 replayed_has '^STATUS=0$'
exit_screen_replayed() { replayed_row_is 1 "THE STARLIT COVE BBS" && replayed_row_is 2 "   (723) 555-0117"; }
check "the screen it leaves is the exit screen at its places" exit_screen_replayed || tmux_run capture-pane -p -t replay
check "nothing on standard error" test ! -s "$tmp/console-err"

# Ctrl+C in the console while it records: the advert ends as for a key, the GIF finished.
start_tmux 100 40 "$tmp/in-console.sh --display none --seed 1234.5 --record '$(win "$tmp/ctrl-c.gif")'"
part_there() { [ -n "$(find "$tmp" -maxdepth 1 -name 'ctrl-c.gif.*.part')" ]; }
check "the recording's temporary file stands while it records" within 300 part_there
sleep 1
tmux_run send-keys C-c
check "Ctrl+C ends it: status 0" within 200 pane_has '^STATUS=0$'
check "the GIF is finished whole" sh -c 'head -c 6 "$1" | grep -q GIF89a && tail -c 1 "$1" | od -An -tx1 | grep -q 3b' - "$tmp/ctrl-c.gif"
check "no temporary file left" test -z "$(find "$tmp" -maxdepth 1 -name '*.part')"
stop_tmux

finish
