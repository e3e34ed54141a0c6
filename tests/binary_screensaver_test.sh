#!/bin/bash
# The real binary as an X screensaver's hack, under an Xvfb of its own: it draws into a window the
# test makes (as a saver makes one), given by --window-id, -window-id or XSCREENSAVER_WINDOW, and
# on the root window with -root; 4:3 and letterboxed at the window's size (enlarged, letterboxed,
# and a 200x150 preview made smaller by the brightest pixel), the pixels compared with the golden
# frame's, through X shared memory and, on a server without MIT-SHM, through the socket. It prints
# nothing, takes no key, follows a resize, and SIGTERM ends it with status 0; no shared memory
# segment is left however it ends (SIGTERM, a crash). An X error it did not expect (another client
# frees its graphics context) ends it with one line naming the error, status 1, and its unfinished
# recording removed.
set -u
bin=$1
saver_window=$2
golden=$3
source "$(dirname "$0")/lib.sh"
require Xvfb python3
xvfb=
helper=
test_folder 'exec 5>&- 2>/dev/null; [ -n "$helper" ] && kill $helper 2>/dev/null; stop_xvfb; wait'
# The root window keeps what the advert drew after it disconnects, the last client (start_xvfb's
# -noreset).
start_xvfb 1024x768
unset XSCREENSAVER_WINDOW
# No shared memory segment the advert made is left once the server has let it go (ipcs names the
# process that made each; other programs' segments come and go as they will).
# $program: the advert's PID under timeout(1), whose is $advert.
segment_of_its_own() { ipcs -m -p 2>/dev/null | awk -v pid="$program" '$1 ~ /^[0-9]+$/ && $3 == pid { found = 1 } END { exit !found }'; }
no_segment_left() { ! segment_of_its_own; }
program_of() { program=$(ps -o pid= --ppid "$1" | tr -d ' '); test -n "$program"; }

# A window of the given size, made by the helper, which stays to resize and read it; its id in
# $window.
make_window() {
    [ -n "$helper" ] && { exec 5>&-; wait $helper; }
    rm -f "$tmp/to" "$tmp/from"
    mkfifo "$tmp/to" "$tmp/from"
    timeout 120 "$saver_window" create "$1" "$2" <"$tmp/to" >"$tmp/from" &
    helper=$!
    exec 5>"$tmp/to" 6<"$tmp/from"
    read -r -t 10 window <&6 || window=
}
ask() { echo "$*" >&5; local answer; read -r -t 10 answer <&6 && test "$answer" != failed; }
# (The advert is started without the helper's pipes, 5>&- 6<&-, so that closing them ends the helper.)

# Each case: the window's size, how it is named, the golden frame the run ends on.
while read -r size how frame; do
    make_window "${size%x*}" "${size#*x}"
    check "the test's window exists ($size)" test -n "$window"
    hex=$(printf '0x%x' "$window")
    case $how in
        --window-id) args=(--window-id "$window"); env=() ;;
        -window-id) args=(-window-id "$hex"); env=() ;;
        XSCREENSAVER_WINDOW) args=(); env=(XSCREENSAVER_WINDOW="$hex") ;;
    esac
    env "${env[@]}" timeout 60 "$bin" "${args[@]}" --seed 1234.5 --fps 0 --frames "$frame" \
        >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&-
    check "$how $size: status 0" test $? -eq 0
    check "$how $size: prints nothing" test ! -s "$tmp/out" -a ! -s "$tmp/err"
    cat "$tmp/err"
    ask grab "$tmp/shown.ppm"
    "$saver_window" expect "$golden/frame-$(printf %04d "$frame").png" "${size%x*}" "${size#*x}" "$tmp/expected.ppm"
    check "$how $size: the window shows golden frame $frame, 4:3" cmp -s "$tmp/shown.ppm" "$tmp/expected.ppm"
done <<'CASES'
640x480 --window-id 400
800x500 -window-id 3120
200x150 XSCREENSAVER_WINDOW 200
301x226 --window-id 3600
CASES

# The root window, with -root (the whole 1024x768 screen, the test's window gone from it).
exec 5>&-; wait $helper; helper=
if type -P import >/dev/null; then
    timeout 60 "$bin" -root --seed 1234.5 --fps 0 --frames 201 >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&-
    check "-root: status 0, nothing printed" test $? -eq 0 -a ! -s "$tmp/out" -a ! -s "$tmp/err"
    import -window root -depth 8 "$tmp/root.ppm" 2>/dev/null
    "$saver_window" expect "$golden/frame-0201.png" 1024 768 "$tmp/expected.ppm"
    check "-root: the root window shows golden frame 201" cmp -s "$tmp/root.ppm" "$tmp/expected.ppm"
fi

# Running on, as a saver runs it: keys typed do not end it, a resize is followed, SIGTERM ends it.
make_window 640 480
timeout 60 "$bin" --window-id "$window" >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&- &
advert=$!
# The picture is 4:3 in the middle of the window: black on both sides, the logo in its top rows.
letterboxed() { ask grab "$tmp/shown.ppm" && picture_between "$tmp/shown.ppm" "$@"; }
check "the window is drawn" eventually letterboxed 0 640
program_of $advert
check "it draws through a shared memory segment of its own" segment_of_its_own
if type -P xdotool >/dev/null; then
    xdotool key --window "$window" q Return space 2>/dev/null
    # Two pictures on, the keys were there to be taken: it still runs.
    runs_on() {
        local shot
        for shot in 1 2; do
            ask grab "$tmp/before.ppm" && eventually changed || return 1
        done
        kill -0 $advert
    }
    changed() { ask grab "$tmp/now.ppm" && ! cmp -s "$tmp/before.ppm" "$tmp/now.ppm"; }
    check "keys typed into the window do not end it" runs_on
fi
ask resize 800 300
check "resized to 800x300, the picture is 400x300 in its middle" eventually letterboxed 200 600
kill -TERM $advert
check "SIGTERM ends it within a second" wait_for_exit $advert 1 || kill -KILL $advert 2>/dev/null
wait $advert
check "status 0 after SIGTERM" test $? -eq 0
check "nothing printed" test ! -s "$tmp/out" -a ! -s "$tmp/err"
check "no shared memory segment left after SIGTERM" eventually no_segment_left

# A crash while it draws leaves no segment either: it is removed once the server has it.
make_window 640 480
timeout 60 "$bin" --window-id "$window" >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&- &
advert=$!
check "drawn before the crash" eventually letterboxed 0 640
program_of $advert
kill -SEGV $program
check "SIGSEGV ends it" wait_for_exit $advert 5 || kill -KILL $advert 2>/dev/null
wait $advert
check "no shared memory segment left after a crash" eventually no_segment_left

# Another client frees the advert's graphics context: its next put fails with BadGC, an error that
# is not the window's loss. One line of its own names it; status 1; the recording is removed.
make_window 640 480
mkdir -p "$tmp/rec"
timeout 60 "$bin" --window-id "$window" --record "$tmp/rec/a.gif" >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&- &
advert=$!
check "drawn before its context is freed" eventually letterboxed 0 640
program_of $advert
ask free-gcs
check "an unexpected X error ends it" wait_for_exit $advert 5 || kill -KILL $advert 2>/dev/null
wait $advert
check "status 1 after BadGC" test $? -eq 1
check "one line, the program's, naming the error" \
    sh -c "test \$(wc -l <'$tmp/err') -eq 1 && grep -q '^starlit-advert: the X server reported an error: BadGC (invalid GC parameter) (request [0-9]*\.[0-9]*)\$' '$tmp/err'"
check "never Xlib's report" sh -c "! grep -q 'X Error of failed request' '$tmp/err'"
cat "$tmp/err"
check "no recording and no temporary file left" sh -c "test -z \"\$(ls -A '$tmp/rec')\""
check "no shared memory segment left after the error" eventually no_segment_left

# The saver destroying its window ends the hack as SIGTERM does.
make_window 320 240
timeout 60 "$bin" --window-id "$window" >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&- &
advert=$!
check "the small window is drawn" eventually letterboxed 0 320
exec 5>&-; wait $helper; helper=
check "the window destroyed, it ends" wait_for_exit $advert 5 || kill -KILL $advert 2>/dev/null
wait $advert
check "status 0 after the window went" test $? -eq 0
check "nothing printed then either" test ! -s "$tmp/out" -a ! -s "$tmp/err"
cat "$tmp/err"

# A server without MIT-SHM (as a remote one is to this process): the same pixels through the socket.
stop_xvfb
start_xvfb 1024x768 -extension MIT-SHM
for frame in 400 3120; do
    make_window 640 480
    timeout 60 "$bin" --window-id "$window" --seed 1234.5 --fps 0 --frames $frame >"$tmp/out" 2>"$tmp/err" </dev/null 5>&- 6<&-
    check "without MIT-SHM: status 0, nothing printed" test $? -eq 0 -a ! -s "$tmp/out" -a ! -s "$tmp/err"
    ask grab "$tmp/shown.ppm"
    "$saver_window" expect "$golden/frame-$(printf %04d $frame).png" 640 480 "$tmp/expected.ppm"
    check "without MIT-SHM: the window shows golden frame $frame" cmp -s "$tmp/shown.ppm" "$tmp/expected.ppm"
done

finish
