#!/bin/bash
# Sixel in a real xterm (in VT340 mode, which takes sixel), under an Xvfb of its own. The advert
# chooses sixel by xterm's answers and, as xterm stacks images, sends the first whole and then
# only the pixels that changed, some in images that begin a cell row or two lower (xterm's log of
# what it was sent shows which). Stopped after a few
# hundred such images, xterm shows a whole frame of the run, every pixel within sixel's rounding
# (FIND: tests/find_frame.cpp), in the monitor's black from edge to edge though xterm's own
# background is white; SIGTERM then ends the advert with status 0.
set -u
bin=$1
find_frame=$2
source "$(dirname "$0")/lib.sh"
require Xvfb xterm import convert identify python3
tmp=$(mktemp -d)

xvfb=
term=
advert=
trap stop_terminal_test EXIT
start_xvfb 1400x1000

# Inside xterm: the advert's PID and xterm's window first, its status when it ends.
# No border (-b 0): the window is its cells alone, in xterm's default colours, black on white.
timeout 90 xterm -ti vt340 -fa Mono -fs 10 -b 0 -geometry 160x50+0+0 -l -lf "$tmp/sent" -e sh -c \
    'echo $WINDOWID >"$1/window"; echo $$ >"$1/pid"; exec "$2" --display terminal --seed 1234.5 2>"$1/err"' \
    sh "$tmp" "$bin" 2>"$tmp/xterm.err" &
term=$!
check "the advert starts in xterm" eventually test -s "$tmp/pid"
advert=$(cat "$tmp/pid")
window=$(cat "$tmp/window")
sleep 4  # a few hundred frames: how they stack is what is looked at

# The picture where the program places it in xterm's cells, cut out and matched against the run's
# frames; every other pixel of the window black (picture_in_black in tests/lib.sh).
cut_out() {
    import -window "$window" "$tmp/shot.png" 2>/dev/null &&
        convert "$tmp/shot.png" -depth 8 "rgb:$tmp/shot.rgb" || return 1
    local w h
    read -r w h < <(identify -format '%w %h\n' "$tmp/shot.png")
    picture_in_black "$tmp/shot.rgb" "$w" 0 0 "$w" "$h" 160 50
}
check "xterm shows a whole frame of the run after hundreds of stacked images" within 5 stopped_shows_a_frame "$advert" cut_out "$find_frame"
whole=$(grep -a -o $'\eP[0-9;]*q' "$tmp/sent" | grep -c -v '^.P0;1;0q$')
stacked=$(grep -a -o $'\eP0;1;0q' "$tmp/sent" | wc -l)
# The images that begin at a lower cell row (for the pixels a band of the first would split) are
# not as high as the picture.
height=$(grep -a -o -m1 $'\ePq"1;1;[0-9]*;[0-9]*' "$tmp/sent" | head -1 | cut -d';' -f4)
lower=$(grep -a -o $'\eP0;1;0q"1;1;[0-9]*;[0-9]*' "$tmp/sent" | cut -d';' -f6 | grep -c -v "^$height\$")
echo "images sent: $whole whole ($height rows high), $stacked of the changed pixels, $lower of them from a lower cell row"
check "one whole image, then only the pixels that changed" test "$whole" -eq 1 -a "$stacked" -ge 100
check "some from a lower cell row" test "$lower" -ge 10
[ -n "${KEEP_XTERM_SHOT:-}" ] && cp "$tmp/shot.png" "$KEEP_XTERM_SHOT"

ends_in_terminal xterm
finish
