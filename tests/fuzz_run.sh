#!/bin/bash
# Runs a libFuzzer fuzzer for a bounded time: fuzz_run.sh FUZZER SEEDS WORKDIR SECONDS. Skipped
# when the fuzzer was not built (clang++ missing). Fails when the fuzzer finds a fault.
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4
[ -x "$fuzzer" ] || { echo "skipped: $fuzzer was not built (clang++ is not installed; make test installs it)"; exit 77; }
mkdir -p "$work/corpus"
cp "$seeds"/* "$work/corpus/"
cd "$work"  # where a crashing input is left
timeout $((seconds + 100)) "$fuzzer" -max_total_time="$seconds" -max_len=256 corpus >log 2>&1 && status=0 || status=$?
tail -3 log
# libFuzzer's own status for a fault is 77, which ctest takes for a skip.
[ "$status" -eq 77 ] && status=1
[ "$status" -eq 0 ] || { grep -A30 "ERROR\|deadly\|Test unit written" log | head -60; }
exit "$status"
