#!/bin/bash
# The run path: `make run`'s configure (the release preset) and the program's build succeed with
# every package that only the tests and benchmarks use hidden from CMake, as on a machine where
# only `tools/install-deps` without --test has run; and the build prints no compiler warning.
set -u
src=$1
out=$2
source "$(dirname "$0")/lib.sh"
require cmake

# The packages the tests and benchmarks look for, less those the program looks for too.
packages_in() { sed -n 's/^[[:space:]]*find_package(\([A-Za-z0-9_]*\).*/\1/p' "$@" | sort -u; }
mapfile -t program_lists < <(find "$src" -name CMakeLists.txt -not -path "$src/tests/*" \
                                  -not -path "$src/bench/*" -not -path "$src/build/*")
test_only=$(comm -23 <(packages_in "$src/tests/CMakeLists.txt" "$src/bench/CMakeLists.txt") \
                     <(packages_in "${program_lists[@]}"))
hide=()
for p in $test_only GMock; do hide+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON"); done
echo "hidden:" $test_only GMock
check "GTest and benchmark are among the hidden packages" \
    test "$(grep -cx -e GTest -e benchmark <<<"$test_only")" -eq 2

configure() { cmake -S "$src" --preset release -B "$out" "${hide[@]}" >"$out.configure.log" 2>&1; }
build() { timeout 900 cmake --build "$out" -j 2 --target starlit-advert >"$out.build.log" 2>&1; }
rm -rf "$out" "$out.configure.log" "$out.build.log"
check "the release preset configures" configure || cat "$out.configure.log"
check "no test is configured" test ! -e "$out/tests"
check "the program builds" build || tail -30 "$out.build.log"
check "the build prints no compiler warning" sh -c '! grep -n "warning:" "$1"' - "$out.build.log"
check "the program runs" sh -c '"$1/starlit-advert" --version | grep -q "^starlit-advert "' - "$out"
rm -rf "$out"

finish
