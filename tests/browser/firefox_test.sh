#!/bin/bash
# The web page in Firefox (Debian's firefox-esr, headless), which takes a screenshot of a page once
# it has loaded: the page is served on 127.0.0.1 by tests/browser/held_page.py, which holds its
# last bytes back for a moment so that the screenshot comes that long after the script started.
# Under the strictest policy docs/WEB.md gives, the window shows the 4:3 box in the middle, black
# beside it, and in it a whole frame of the golden run (seed 1234.5), with nothing of the page's on
# the console; asked for less motion, the still frame (240) at once; under a policy that blocks the
# script, the board's heading, number and messages as text, with the line that says why.
#   firefox_test.sh SOURCE_DIR WORK_DIR FIND_FRAME
set -u
. "$(dirname "$0")/../lib.sh"
require firefox-esr emcc python3 convert
source_dir=$1 work=$2 find_frame=$3

"$source_dir/tests/browser/prepare.sh" "$source_dir" "$work" page || exit 1
page=$source_dir/build/web/starlit-advert.html
server=
test_folder '[ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null'
strictest=$(sed -n 's/^    Content-Security-Policy: //p' "$source_dir/docs/WEB.md")
check "docs/WEB.md gives the strictest policy" test -n "$strictest"
python3 "$source_dir/tests/browser/held_page.py" "$page" "$tmp/port" --strictest "$strictest" &
server=$!
check "the page is served" eventually test -s "$tmp/port"
site="http://127.0.0.1:$(cat "$tmp/port")"

# shot NAME PATH [PREF...]: the screenshot of $site/PATH in a 1400x900 window, in $tmp/NAME.png
# and as raw RGB in $tmp/NAME.rgb, by a Firefox of its own: a fresh profile with the given prefs
# (user.js lines), a home and temporary folder in $tmp, every address but 127.0.0.1's sent to a
# proxy that is not there (nothing leaves the machine). What the page writes to the console is in
# $tmp/NAME.out.
shot() {
    local name=$1 path=$2 pref
    shift 2
    mkdir -p "$tmp/home" "$tmp/temporary" "$tmp/profile-$name"
    {
        for pref in 'browser.shell.checkDefaultBrowser", false' 'datareporting.policy.dataSubmissionEnabled", false' \
            'toolkit.telemetry.reportingpolicy.firstRun", false' 'app.update.disabledForTesting", true' \
            'network.proxy.type", 1' 'network.proxy.http", "127.0.0.1"' 'network.proxy.http_port", 9' \
            'network.proxy.ssl", "127.0.0.1"' 'network.proxy.ssl_port", 9' 'network.proxy.no_proxies_on", "127.0.0.1"' \
            'network.captive-portal-service.enabled", false' 'network.connectivity-service.enabled", false' \
            'devtools.console.stdout.content", true' "$@"; do
            echo "user_pref(\"$pref);"
        done
    } >"$tmp/profile-$name/user.js"
    HOME=$tmp/home TMPDIR=$tmp/temporary MOZ_HEADLESS=1 timeout 90 firefox-esr --headless --no-remote \
        -profile "$tmp/profile-$name" --screenshot "$tmp/$name.png" --window-size=1400,900 "$site/$path" \
        >"$tmp/$name.out" 2>&1
    convert "$tmp/$name.png" -depth 8 "rgb:$tmp/$name.rgb"
}
# The page's own console lines (console.log, warn or error from its script: a quoted string),
# not the browser's own.
page_said() { grep -E '^console\.[a-z]+: "' "$tmp/$1.out"; }
# box_screen NAME: the 320x200 screen pixels of the 4:3 box (1200x900 in the middle of 1400x900), each
# read at the middle of the device pixels it covers, into $tmp/NAME.screen; true when the window
# beside the box is black.
box_screen() {
    python3 - "$tmp/$1.rgb" "$tmp/$1.screen" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
width, box_x, box_w, box_h = 1400, 100, 1200, 900
if len(d) != width * box_h * 3:
    sys.exit("the screenshot is not 1400x900")
open(sys.argv[2], "wb").write(b"".join(
    d[3 * (int((j + 0.5) * box_h / 200) * width + box_x + int((i + 0.5) * box_w / 320)):][:3]
    for j in range(200) for i in range(320)))
beside = [d[3 * y * width:3 * (y * width + box_x)] + d[3 * (y * width + box_x + box_w):3 * (y + 1) * width] for y in range(box_h)]
sys.exit(0 if not b"".join(beside).strip(b"\0") else "the window beside the box is not black")
PY
}
# shows NAME TEXT: the screen of NAME is a frame of the golden run, as starlit-find-frame says it
# (TEXT: "frame 240", or "frame" for any), in its top ROWS rows when given (the rest covered).
shows() {
    local found
    found=$("$find_frame" "$tmp/$1.screen" 320 200 2000 ${3:-}) || { echo "$found" | head -3; return 1; }
    echo "$1: $found"
    case "$found" in "$2"*) return 0 ;; esac
    return 1
}
# colour_pixels NAME RRGGBB: how many pixels of the screenshot are that colour.
colour_pixels() {
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); c = bytes.fromhex(sys.argv[2]); print(sum(d[i:i + 3] == c for i in range(0, len(d), 3)))' \
        "$tmp/$1.rgb" "$2"
}

# Under the strictest policy, two seconds after its script started (six, on a machine so loaded
# that the first frame had not come yet): a frame of the run.
for seconds in 2 6; do
    shot strictest "$seconds/strictest/page.html?seed=1234.5"
    box_screen strictest && shows strictest "frame" && break
done
check "strictest policy: black beside the 4:3 box" box_screen strictest
check "strictest policy: a whole frame of the run in the box" shows strictest "frame"
check "strictest policy: the page writes nothing to the console" sh -c '! grep -qE "^console\.[a-z]+: \"" "$1"' - "$tmp/strictest.out"

# Less motion: the still frame a second after the start, its messages and the play button below
# it (over the bottom rows); a value the page does not take is named on the console, once.
shot still "1/strictest/page.html?seed=1234.5&colour=red" 'ui.prefersReducedMotion", 1'
check "less motion: black beside the 4:3 box" box_screen still
check "less motion: the still frame at once" shows still "frame 240" 150
check "less motion: the address's unknown value named once on the console" test "$(page_said still | grep -c 'colour=red')" = 1

# A policy that blocks the script: the page's words, its heading in #5ff, the line that says why in
# #ff5, the number and messages in #aaa; the canvas stays black and empty.
shot blocked "1/blocked/page.html?seed=1234.5"
for colour in "heading 55ffff" "line that says why ffff55" "number and messages aaaaaa"; do
    check "blocked script: the $colour shows" test "$(colour_pixels blocked "${colour##* }")" -ge 50
done
[ -n "${KEEP_FIREFOX_SHOTS:-}" ] && cp "$tmp"/*.png "$KEEP_FIREFOX_SHOTS"
finish
