#!/bin/bash
# Builds the key decoder's fuzzer with clang's libFuzzer and runs it for a bounded time.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
out=$1
command -v clang++ >/dev/null || { echo "skipped: clang++ is not installed (make test installs it)"; exit 77; }
mkdir -p "$out"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$src" \
    "$src/tests/fuzz_terminal_keys.cpp" "$src/outputs/terminal/keys.cpp" "$src/services/display/cp437.cpp" \
    -o "$out/fuzz_terminal_keys"
# Seeds: the sequences terminals send.
mkdir -p "$out/corpus"
printf '\033[A' >"$out/corpus/up"; printf '\033OP' >"$out/corpus/f1"; printf '\033[15~' >"$out/corpus/f5"
printf '\303\251' >"$out/corpus/e-acute"; printf '\033[[A' >"$out/corpus/linux-f1"; printf 'q' >"$out/corpus/q"
timeout 120 "$out/fuzz_terminal_keys" -max_total_time=20 -max_len=64 "$out/corpus" 2>&1 | tail -3
