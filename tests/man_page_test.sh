#!/bin/bash
# The manual page: every option --help shows is in it, and it formats without a warning.
set -u
bin=$1
page=$2
source "$(dirname "$0")/lib.sh"

options=$("$bin" --help | grep -oE '^  (-h, )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
check "--help shows options" test -n "$options"
for option in $options; do
    # roff writes each minus as \-.
    check "the manual page has $option" grep -qF -- "${option//-/\\-}" "$page"
done
# Every file format the help names (from the program's one table of formats), as the manual's
# FILE.ext and as a --record-format word.
formats=$("$bin" --help | grep -oE -- '--(record|screenshot) FILE\.[a-z0-9|]+' | grep -oE '[a-z0-9]+$|[a-z0-9]+\|' | tr -d '|')
check "--help names the formats" test -n "$formats"
for format in $formats; do
    check "the manual page has FILE.$format" grep -qF -- "FILE.$format" "$page"
done
for format in $("$bin" --help | grep -oE -- '^  --record-format [a-z0-9|]+' | cut -d' ' -f4 | tr '|' ' '); do
    check "the manual page has --record-format $format" grep -qE -- "^\.BI \\\\-\\\\-record\\\\-format .*$format" "$page"
done
if command -v groff >/dev/null; then
    check "the manual page formats without a warning" \
        sh -c '! groff -man -Tutf8 -ww -z "$1" 2>&1 | grep .' - "$page"
fi

finish
