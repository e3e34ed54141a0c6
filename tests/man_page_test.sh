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
if command -v groff >/dev/null; then
    check "the manual page formats without a warning" \
        sh -c '! groff -man -Tutf8 -ww -z "$1" 2>&1 | grep .' - "$page"
fi

finish
