#!/bin/bash
# The real binary under valgrind's memcheck, for one output a run: no invalid read or write, no
# use of an uninitialised value, no definite leak. A few frames each, at a small size.
#   valgrind_test.sh BINARY gif|mp4|webm|png|kitty|sixel|braille|blocks|window
set -u
bin=$1
kind=$2
here=$(dirname "$0")
source "$here/lib.sh"
require valgrind python3
xvfb=""
test_folder

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          --show-leak-kinds=definite --track-origins=yes --num-callers=30
          "--suppressions=$here/valgrind.supp" "--log-file=$tmp/valgrind.log")
headless=(--display none --fps 0 --seed 1234.5)
case $kind in
    gif|mp4|webm)
        timeout 300 "${memcheck[@]}" "$bin" "${headless[@]}" --frames 4 --record-scale 1 --record "$tmp/out.$kind" >/dev/null
        status=$?
        check "a $kind file is written" test -s "$tmp/out.$kind" ;;
    png)
        timeout 300 "${memcheck[@]}" "$bin" "${headless[@]}" --frames 4 --screenshot "$tmp/out.png" >/dev/null
        status=$?
        check "a PNG file is written" test -s "$tmp/out.png" ;;
    kitty|sixel|braille|blocks)
        answer=()
        [ "$kind" = kitty ] && answer=(--kitty)
        [ "$kind" = sixel ] && answer=(--attributes $'\e[?62;4;22c')
        python3 "$fake" --size 80x24 --cell 10x20 "${answer[@]}" --timeout 240 \
            --capture "$tmp/written" -- "${memcheck[@]}" "$bin" --display terminal --terminal-graphics "$kind" \
            --seed 1234.5 --frames 6 >"$tmp/figures"
        status=$(sed -n "s/^status=\(-\?[0-9]*\) .*/\1/p" "$tmp/figures")
        # What each drawing's bytes must hold: a kitty image, a sixel image, braille cells, half blocks.
        case $kind in
            kitty) mark=$'\e_G' ;;
            sixel) mark=$'\eP' ;;
            braille) mark=$'\xe2\xa0' ;;
            blocks) mark=$'\xe2\x96\x80' ;;
        esac
        check "the $kind drawing is written" grep -qaF "$mark" "$tmp/written" ;;
    window)
        require Xvfb
        start_xvfb
        timeout 300 "${memcheck[@]}" "$bin" --display window --seed 1234.5 --frames 6 >/dev/null </dev/null
        status=$? ;;
    *) echo "unknown output $kind"; exit 2 ;;
esac
check "memcheck ran" grep -q "ERROR SUMMARY" "$tmp/valgrind.log"
check "memcheck finds nothing for $kind (status $status)" test "$status" -eq 0
[ "$status" -eq 0 ] || grep -v '^==[0-9]*== *$' "$tmp/valgrind.log" | head -80
finish
