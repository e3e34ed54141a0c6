#!/bin/bash
# The Windows program under Wine: cross-built here (make windows's steps, into a folder of the ci
# build tree), then run in a Wine prefix of the test's own. Its frames, GIF, ANSI animation and
# PNG are the Linux program's bytes; names in UTF-8 and longer than MAX_PATH are written; a video
# is refused, status 2; in Wine's console (a tmux pane) it draws, a key ends it with the exit
# screen left there and status 0; Ctrl+C ends a recording as a key does, the file finished and
# no temporary file left.
set -u
linux=$1 source_dir=$2 build=$3
source "$(dirname "$0")/lib.sh"
require wine wineserver x86_64-w64-mingw32-g++-posix dpkg-source tmux
[ -f /usr/x86_64-w64-mingw32/include/zlib.h ] || { echo "skipped: libz-mingw-w64-dev is not installed (make test installs it)"; exit 77; }
if [ -z "$(apt-cache showsrc libpng1.6 2>/dev/null | head -1)" ]; then
    echo "skipped: apt has no Debian source lists, which the Windows build's libpng comes from (make test adds them)"
    exit 77
fi

stop_wine() { [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && timeout 20 wineserver -k 2>/dev/null; }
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
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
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

# A video: this build records none, and says so before anything starts.
windows --display none --fps 0 --frames 5 --record "$(win "$tmp/w.mp4")" >"$tmp/w-out" 2>"$tmp/w-err"
status=$?
check "--record .mp4: status 2, 'this build records no video', nothing written" \
    sh -c '[ "$1" -eq 2 ] && grep -q "this build records no video" "$2" && [ ! -e "$3" ] && [ ! -s "$4" ]' - "$status" "$tmp/w-err" "$tmp/w.mp4" "$tmp/w-out" ||
    cat "$tmp/w-err"

# In Wine's console: a tmux pane, which Wine takes as its console.
cat >"$tmp/in-console.sh" <<SCRIPT
#!/bin/bash
export TERM=xterm-256color WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
wine '$exe' "\$@" 2>'$tmp/console-err'
echo "STATUS=\$?"
exec sleep 60
SCRIPT
chmod +x "$tmp/in-console.sh"
start_tmux 100 40 "$tmp/in-console.sh --display terminal --terminal-graphics blocks --seed 1234.5"
check "the console shows the advert in half blocks" within 300 pane_has '▀'
check "the console shows the first message" within 300 pane_has 'Lots of Online Games!'
tmux_run send-keys x
check "a key ends it: status 0" within 200 pane_has '^STATUS=0$'
check "the exit screen is left in the console" within 50 row_is 1 "THE STARLIT COVE BBS" || tmux_run capture-pane -p
check "the console's normal screen is back" alternate_is 0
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
