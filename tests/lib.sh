# Shared by the shell tests of the real binary: checks, waiting, tmux, X servers, and what the exit
# screen shows. Source it; call `finish` last.

# What the tests rely on, whatever the caller's environment (a shell with TERM=dumb, LANG=C, no
# HOME): UTF-8 for the program's and the panes' characters. TERM is given where a terminal is:
# tmux, xterm and foot set their own, tools/fake-terminal.py its own, a test's `script` its own.
export LC_ALL=C.UTF-8
unset LANG LANGUAGE
# A home for the tools that look for one (their settings, caches): the user's, from the password
# database, when the caller gave none.
[ -n "${HOME:-}" ] || HOME=$(getent passwd "$(id -u)" | cut -d: -f6)
export HOME

passes=0
failures=0

# test_folder [COMMAND]: the test's folder, $tmp; at the end (the EXIT trap) COMMAND runs (what
# else the test must stop), then the test's tmux server and X server are stopped and the folder
# removed.
test_folder() {
    tmp=$(mktemp -d)
    at_exit=${1:-:}
    trap 'eval "$at_exit"; stop_tmux; stop_xvfb; rm -rf "$tmp"' EXIT
}

# Wine with a prefix of the test's own in $tmp (call after test_folder stop_wine), no Mono or Gecko
# asked for. Its wineserver's folder goes in $tmp too: wineserver makes one in TMPDIR, and every
# Wine command of the test, `wineserver -k` among them, must look there, or each makes another in
# /tmp that outlives the test.
use_wine() {
    mkdir -p "$tmp/wine-tmp"
    export WINEPREFIX=$tmp/prefix TMPDIR=$tmp/wine-tmp WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
}
# Stops the wineserver of the test's prefix (by the prefix: the server of no other Wine).
stop_wine() { [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && timeout 20 wineserver -k 2>/dev/null; }

# check NAME COMMAND...: runs the command and counts it as passed or failed; its status is the
# command's, so that `check ... || show-why` shows why only on a failure.
check() {
    local name=$1; shift
    if "$@"; then echo "ok: $name"; passes=$((passes + 1)); else echo "FAILED: $name"; failures=$((failures + 1)); return 1; fi
}

# within TENTHS COMMAND...: retries the command for up to TENTHS tenths of a second.
within() {
    local tenths=$1 _
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# eventually COMMAND...: retries the command for up to 5 seconds.
eventually() { within 50 "$@"; }

# gone PID: the process has ended (a child of the test's shell is reaped by it, so a zombie does
# not count as running).
gone() { ! kill -0 "$1" 2>/dev/null; }

# wait_for_exit PID SECONDS: polls until PID has ended, for up to SECONDS (tenths allowed); false
# when it still runs then.
wait_for_exit() {
    local tenths
    tenths=$(awk -v s="$2" 'BEGIN { printf "%d", s * 10 + 0.5 }')
    within "$tenths" gone "$1"
}

# catches PID SIGNAL: the process has its own handler for the signal (the SigCgt mask of
# /proc/PID/status): what to wait for before sending it one.
catches() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && (((16#$mask >> ($(kill -l "$2") - 1)) & 1))
}

# child_catches PID SIGNAL: the same for the first child of PID (a program under timeout).
child_catches() {
    local child
    child=$(pgrep -P "$1" | head -1)
    [ -n "$child" ] && catches "$child" "$2"
}

# require TOOL...: a test whose tool is missing reports itself skipped (ctest's SKIP_RETURN_CODE).
require() {
    local tool
    for tool in "$@"; do
        if ! type -P "$tool" >/dev/null; then
            echo "skipped: $tool is not installed (make test installs it)"
            exit 77
        fi
    done
}

# start_xvfb [SIZE [ARG...]]: an X server of the test's own (1280x1024 by default, ARGs passed on),
# on the free display number it picks and tells on a descriptor: its PID in xvfb, DISPLAY set to
# it, its log in $tmp/xvfb.log. A server that does not start is stopped and the test ends.
# -noreset: when its last client leaves (often the program's check that the display answers),
# Xvfb would start afresh, and under load a client that connects meanwhile is refused (xdotool's
# "Can't open display", 21 times in 400 on a loaded machine, none with it).
start_xvfb() {
    local size=${1:-1280x1024} number
    [ $# -gt 0 ] && shift
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" >>"$tmp/xvfb.log" 2>&1 &
    xvfb=$!
    if ! read -r -t 10 number <&3; then
        echo "FAILED: Xvfb did not start"
        cat "$tmp/xvfb.log"
        kill "$xvfb" 2>/dev/null
        exit 1
    fi
    exec 3>&-
    export DISPLAY=:$number
}

# stop_xvfb: stops the server start_xvfb started. A server of its own for each run of the program
# that is sent keys: a key xdotool typed for one run was seen to reach the next run's window on
# the same server, on a loaded machine.
stop_xvfb() {
    [ -n "${xvfb:-}" ] || return 0
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=
}

# The X clients the tests run, bounded: an X client can wait for an event that never comes, as
# import was seen to (in XWindowEvent, for minutes, on a loaded machine). Where a test runs them
# through `timeout` itself, that bound holds instead.
import() { timeout 20 "$(type -P import)" "$@"; }
xdotool() { timeout 20 "$(type -P xdotool)" "$@"; }
xprop() { timeout 20 "$(type -P xprop)" "$@"; }
xwininfo() { timeout 20 "$(type -P xwininfo)" "$@"; }

# window_drawn WINDOW: a screenshot of the window ($tmp/window.png) shows more than one colour:
# the advert has drawn in it.
window_drawn() { import -window "$1" "$tmp/window.png" 2>/dev/null && test "$(identify -format %k "$tmp/window.png")" -gt 1; }
# window_draws_on WINDOW: the window shows two pictures after the one it shows now: the program has
# gone on through two frames, taking the events that came before them.
window_draws_on() {
    local shot
    for shot in 1 2; do
        import -window "$1" -depth 8 "rgb:$tmp/before.rgb" 2>/dev/null || return 1
        eventually window_changed "$1" || return 1
    done
}
window_changed() { import -window "$1" -depth 8 "rgb:$tmp/now.rgb" 2>/dev/null && ! cmp -s "$tmp/before.rgb" "$tmp/now.rgb"; }

# stopped_shows_a_frame PID CUT FIND: stops the program PID, lets the terminal draw what it was
# sent, and has CUT (a function) cut the picture out of a screenshot into $tmp/picture.rgb, with
# its size and place in $tmp/box ("W H +X+Y"). True when FIND (tests/find_frame.cpp) finds it to
# be a whole frame of the run; when not, PID goes on a moment (it may have been stopped while an
# image was on its way) before another look.
stopped_shows_a_frame() {
    local pid=$1 cut=$2 find=$3 w h at
    kill -STOP "$pid"
    sleep 0.5
    if "$cut"; then
        read -r w h at <"$tmp/box"
        echo "the picture: ${w}x${h} at $at"
        "$find" "$tmp/picture.rgb" "$w" "$h" 1000 >"$tmp/found" && { cat "$tmp/found"; return 0; }
        cat "$tmp/found"
    fi
    kill -CONT "$pid"
    sleep 0.2
    return 1
}

# For the tests of the program in a real terminal: the program ($advert, perhaps stopped) in the
# terminal ($term), inside a compositor ($compositor) when there is one, on $xvfb.
# ends_in_terminal NAME: SIGTERM ends the program, and so the terminal, with nothing on standard
# error ($tmp/err).
ends_in_terminal() {
    kill -CONT "$advert"
    kill -TERM "$advert"
    wait "$term"
    check "SIGTERM ends it in $1: nothing on standard error" test ! -s "$tmp/err"
    [ -s "$tmp/err" ] && cat "$tmp/err"
    advert=
    term=
}
# stop_terminal_test: stops whatever of those still runs and removes the test's folder (the EXIT
# trap).
stop_terminal_test() {
    [ -n "${advert:-}" ] && kill -CONT "$advert" 2>/dev/null && kill "$advert" 2>/dev/null
    [ -n "${term:-}" ] && kill "$term" 2>/dev/null
    [ -n "${compositor:-}" ] && kill "$compositor" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill $xvfb 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}

# A tmux server of the test's own for each case, its socket in $tmp (TMUX_TMPDIR: tmux leaves its
# socket behind when its server ends), never the user's server or configuration.
# tmux_run ARGS...: tmux on the test's server ($socket), UTF-8 whatever the locale.
tmux_run() { tmux -u -L "$socket" -f /dev/null "$@" 2>/dev/null; }
# start_tmux WIDTH HEIGHT COMMAND: a fresh server (the last one killed: a server just told to end
# may still hold its socket) with one pane of WIDTHxHEIGHT cells running COMMAND.
tmux_servers=0
socket=""
start_tmux() {
    export TMUX_TMPDIR=$tmp
    stop_tmux
    tmux_servers=$((tmux_servers + 1))
    socket="starlit-$$-$tmux_servers"
    tmux_run new-session -d -x "$1" -y "$2" "$3"
}
# start_shell WIDTH HEIGHT [VARIABLE=VALUE...]: start_tmux with a bare bash whose prompt is "$ "
# (given the variables), once the prompt shows.
start_shell() {
    local width=$1 height=$2
    shift 2
    start_tmux "$width" "$height" "env -u TMUX $* PS1='$ ' bash --norc --noprofile"
    eventually pane_has '^\$'
}
# stop_tmux: ends the test's server, if one runs (the EXIT trap calls it too).
stop_tmux() {
    [ -n "$socket" ] && tmux_run kill-server
    socket=""
}
# pane_echo_off: the pane's terminal echoes nothing: a program has taken it to read its keys one by
# one (a key typed before then would wait for a whole line, or be flushed).
pane_echo_off() { stty -F "$(tmux_run display -p '#{pane_tty}')" -a | grep -q -- '-echo '; }
# pane_has REGEX: a line of the pane matches.
pane_has() { tmux_run capture-pane -p | grep -q -- "$1"; }
# row_is N TEXT: the pane's row N (from 1) reads exactly TEXT.
row_is() { test "$(tmux_run capture-pane -p | sed -n "$1p")" = "$2"; }
# alternate_is 0|1: the pane's alternate screen is off or on.
alternate_is() { [ "$(tmux_run display -p '#{alternate_on}')" = "$1" ]; }
# pane_program NAME: the process called NAME that the pane's shell started, found as the pane's
# child, never by name alone.
pane_program() { pgrep -P "$(tmux_run display -p '#{pane_pid}')" -x "$1"; }

# For the tests in a pseudo-terminal (tools/fake-terminal.py, $fake), which prints one line of
# figures ("status=0 wall=2.01 ... left=b'xyz' ...").
fake="$(dirname "${BASH_SOURCE[0]}")/../tools/fake-terminal.py"
# field NAME LINE: the figure NAME of the line.
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }
# below A B: the number A is less than B.
below() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)' "$1" "$2"; }
# restored FILE: what the program wrote (FILE) leaves the alternate screen last and shows the cursor.
restored() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if d.rfind(b"\x1b[?1049l") > d.rfind(b"\x1b[?1049h") >= 0 and d.rfind(b"\x1b[?25h") > d.rfind(b"\x1b[?25l") else 1)' "$1"; }
# picture_between FILE.ppm LEFT RIGHT: the picture of a window (a PPM) is 4:3 between columns
# LEFT and RIGHT: black beside it, the logo in its top rows (python3).
picture_between() {
    python3 - "$@" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read().split(b'\n', 3)
width, height = map(int, data[1].split())
pixels = data[3]
left, right = int(sys.argv[2]), int(sys.argv[3])
def lit(x, y): return any(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])
sides = any(lit(x, y) for y in range(height) for x in list(range(left)) + list(range(right, width)))
logo = any(lit(x, y) for y in range(height // 3) for x in range(left, right))
sys.exit(0 if width * 1000 + height and not sides and logo else 1)
PY
}

# picture_in_black SHOT.rgb SHOT_WIDTH X Y GRID_WIDTH GRID_HEIGHT COLUMNS ROWS: in a screenshot
# (raw RGB, SHOT_WIDTH pixels a row), a terminal's COLUMNS by ROWS cells are GRID_WIDTH by
# GRID_HEIGHT pixels from X,Y. The image the program places in them (the largest whole multiple of
# 320x240 up to 960x720 in all rows but the last, centred to a cell) is cut out into
# $tmp/picture.rgb, its size and place in $tmp/box ("W H +X+Y"). True when every other pixel of the
# cells is the monitor's black, 0,0,0, whatever the terminal's own background; else it says how
# many are not, and where.
picture_in_black() {
    python3 - "$@" "$tmp/picture.rgb" "$tmp/box" <<'PY'
import sys
shot, shot_w, x0, y0, grid_w, grid_h, columns, rows = sys.argv[1], *map(int, sys.argv[2:9])
d = open(shot, "rb").read()
if grid_w % columns or grid_h % rows:
    sys.exit(f"the cells, {grid_w}x{grid_h} pixels, are not {columns}x{rows} whole cells")
cell_w, cell_h = grid_w // columns, grid_h // rows
times = min(3, min(grid_w, 960) // 320, min(grid_h - cell_h, 720) // 240)
if times < 1:
    sys.exit(f"no room for a 320x240 image in {grid_w}x{grid_h} pixels")
w, h = 320 * times, 240 * times
left, top = x0 + (grid_w - w) // 2 // cell_w * cell_w, y0 + (grid_h - cell_h - h) // 2 // cell_h * cell_h
open(sys.argv[9], "wb").write(b"".join(d[3 * (y * shot_w + left):3 * (y * shot_w + left + w)] for y in range(top, top + h)))
open(sys.argv[10], "w").write(f"{w} {h} +{left}+{top}\n")
# Each row's stretches beside (or, above and below, across) the picture.
stretches = [(y, a, b) for y in range(y0, y0 + grid_h)
             for a, b in ([(x0, left), (left + w, x0 + grid_w)] if top <= y < top + h else [(x0, x0 + grid_w)])]
lit = [(x, y) for y, a, b in stretches if d[3 * (y * shot_w + a):3 * (y * shot_w + b)].strip(b"\0")
       for x in range(a, b) if d[3 * (y * shot_w + x):3 * (y * shot_w + x) + 3] != b"\0\0\0"]
if lit:
    x, y = lit[0]
    sys.exit(f"{len(lit)} pixels around the {w}x{h} picture are not black, the first at {x},{y}: "
             f"{tuple(d[3 * (y * shot_w + x):3 * (y * shot_w + x) + 3])}")
PY
}

# The exit screen as plain text, when standard output is not a terminal.
expected_exit_screen() { printf 'THE STARLIT COVE BBS\n   (723) 555-0117\n\n\n'; }

# safe_folder DIR: DIR and every folder above it belong to root or to this user and none may be
# written by its group or others but a sticky one: the program's rule for where its modules may be
# loaded from.
safe_folder() {
    local dir
    dir=$(realpath "$1") || return 1
    while :; do
        # A sticky folder (/tmp) keeps others from replacing the entry below it, already checked.
        [ -z "$(find "$dir" -maxdepth 0 \( \( ! -user 0 ! -user "$(id -u)" \) -o \( -perm /022 ! -perm -1000 \) \))" ] || return 1
        [ "$dir" = / ] && return 0
        dir=$(dirname "$dir")
    done
}

# debian_work PARENT NAME: $work, a folder of the test's own below PARENT for building the Debian
# packages, removed when the test ends.
debian_work() {
    mkdir -p "$1"
    work=$(mktemp -d "$1/$2.XXXXXX")
    trap 'rm -rf "$work"' EXIT
}
# make_debs SOURCE DEST UMASK [PREFIX...]: make deb-package from SOURCE into DEST with UMASK (run
# under PREFIX, such as faketime, when given), its output in DEST.log.
make_debs() {
    local source=$1 dest=$2 mask=$3
    shift 3
    mkdir -p "$(dirname "$dest")"
    (umask "$mask" && "$@" make -s -C "$source" deb-package DEB_BUILD="$dest" JOBS=2 >"$dest.log" 2>&1)
}

# The closing line, and the status: 0 only when something was checked and nothing failed (a test
# that checked nothing, because a case list came out empty or a loop never ran, is no pass).
finish() {
    echo "$passes passed, $failures failed"
    if [ $((passes + failures)) -eq 0 ]; then
        echo "FAILED: no check ran"
        return 1
    fi
    test "$failures" -eq 0
}
