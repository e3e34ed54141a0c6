#!/bin/bash
# The real binary in a pseudo-terminal (tools/fake-terminal.py) whose answers to the start-up query
# are hostile: 100 KB long, or never ending. They cost time linear in their length, the advert
# starts anyway, the key still ends it, and nothing of the answers is read as a key or left for the
# shell.
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require python3


long=$'\e[?'$(printf '1;%.0s' $(seq 49999))$'4c'
# name | the answer to the device attributes | what stays for the shell
cases=(
    "a 100 KB answer|$long|b'xyz'"
    "an answer that never ends|"$'\e[?62;4'"|b'xyz'"
    "a kitty answer that never ends|"$'\e_Gi=31;OK'"|b'xyz'"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name answer left <<<"$row"
    r=$(timeout 40 python3 "$fake" --attributes "$answer" --key qxyz --key-after 2 -- "$bin" --display terminal)
    echo "$name: $r"
    check "$name: ended by the key, status 0" test "$(field status "$r")" = 0
    check "$name: not ended before the key" below -0.001 "$(field after_key "$r")"
    check "$name: ended soon after the key" below "$(field after_key "$r")" 2
    # Read a byte at a time, 100 KB cost a few tenths of a second (in the order of a minute, were
    # the cost to grow with the square of the length).
    check "$name: a few seconds of CPU at most" below "$(field cpu "$r")" 3
    check "$name: the keys after the ending key stay for the shell" test "$(field left "$r")" = "$left"
done

finish
