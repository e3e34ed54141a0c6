#!/bin/bash
# The real binary in a pseudo-terminal (tools/fake-terminal.py) that says it is as large as a
# terminal can say, 65535x65535 cells, with no pixel size or with cells of one pixel, and at the
# other ends of what it can say: each way of drawing runs with its memory bounded by its largest
# picture, never by the terminal's cells, ends by its key with status 0 and puts the terminal back.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require python3 timeout
fake="$(dirname "$0")/../tools/fake-terminal.py"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LC_ALL=C.UTF-8  # the fake terminal sets TERM for the program itself

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }
# The last frame's drawing left the alternate screen and showed the cursor again.
put_back() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if d.rfind(b"\x1b[?1049l") > d.rfind(b"\x1b[?1049h") >= 0 and d.rfind(b"\x1b[?25h") > d.rfind(b"\x1b[?25l") else 1)' "$1"; }
drew() { python3 -c 'import sys; sys.exit(0 if sys.argv[2].encode().decode("unicode_escape").encode("latin-1") in open(sys.argv[1], "rb").read() else 1)' "$@"; }

# The largest picture takes tens of MB (the half blocks' 1920x720 cells the most, about 80); a
# picture sized by the terminal's cells took past 20 GB. The address space is limited too, so that
# such a fault ends the program (out of memory, status 1) instead of the machine's memory; not
# under AddressSanitizer, which reserves terabytes of it and keeps freed memory in quarantine.
most_mb=300
sanitized=
if [ -n "${ASAN_OPTIONS+set}" ] || ldd "$bin" | grep -q libasan; then sanitized=1; fi

# Each drawing's mark, which shows it drew.
declare -A mark=([blocks]='\xe2\x96\x80' [braille]='\xe2\xa0' [sixel]='\x1bP' [kitty]='\x1b_Ga=T')
# CELLS|PIXELS (as the terminal says them)|WHAT
for case in "65535x65535|0x0|no pixel size" "65535x65535|65535x65535|one-pixel cells" \
            "65535x1|65535x65535|cells of 1x65535 px" "1x65535|65535x65535|cells of 65535x1 px" \
            "1x1|65535x65535|one cell of 65535 px"; do
    IFS='|' read -r cells pixels what <<<"$case"
    for mode in blocks braille sixel kitty; do
        name="$mode at $cells cells, $what"
        rm -f "$dir/out"
        # The terminal offers the pixel drawing asked for: one it says it cannot show gives way.
        offers=(--attributes $'\e[?62;22c')
        [ "$mode" = sixel ] && offers=(--attributes $'\e[?62;4;22c')
        [ "$mode" = kitty ] && offers+=(--kitty)
        r=$( (if [ -z "$sanitized" ]; then ulimit -v 2000000; fi
              exec timeout 60 python3 "$fake" --size "$cells" --pixels "$pixels" --key-after 1 --timeout 50 "${offers[@]}" \
                   --capture "$dir/out" -- "$bin" --display terminal --terminal-graphics "$mode") )
        echo "$name: $r"
        check "$name: ends by its key, status 0" test "$(field status "$r")" = 0
        check "$name: the terminal's mode as it was" test "$(field mode "$r")" = cooked
        check "$name: the terminal put back" put_back "$dir/out"
        if [ "$cells" = 65535x65535 ]; then check "$name: drawn" drew "$dir/out" "${mark[$mode]}"; fi
        if [ -z "$sanitized" ]; then
            peak=$(field peak_mb "$r")
            check "$name: at most $most_mb MB held (${peak:-?} MB)" test "${peak:-99999}" -le "$most_mb"
        fi
    done
done
[ -n "$sanitized" ] && echo "memory not measured under AddressSanitizer"
finish
