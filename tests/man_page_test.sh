#!/bin/bash
# The manual page agrees with --help: its synopsis shows every option with the values --help
# gives, its OPTIONS list has exactly the options of --help, each as --help writes it, and it
# formats without a warning.
set -u
bin=$1
page=$2
source "$(dirname "$0")/lib.sh"

# "--display auto|window|terminal|none", "--fullscreen", "-h, --help": each option as --help
# names it, with what it takes.
help_options=$("$bin" --help | grep -oE '^  (-h, )?--[a-z-]+( [A-Za-z0-9.|]+)?' | sed 's/^  //')
check "--help shows options" test -n "$help_options"
for option in $(grep -oE -- '--[a-z-]+' <<<"$help_options"); do
    # roff writes each minus as \-.
    check "the manual page has $option" grep -qF -- "${option//-/\\-}" "$page"
done
# Every file format the help names (from the program's one table of formats), as the manual's
# FILE.ext and as a --record-format word.
formats=$("$bin" --help | grep -oE -- '--(record|screenshot) FILE\.[a-z0-9|]+' | grep -oE '[a-z0-9]+$|[a-z0-9]+\|' | tr -d '|')
check "--help names the formats" test -n "$formats"
for format in $formats; do
    check "the manual page names $format for its option" grep -qE -- "^\.BI \\\\-\\\\-(record|screenshot) \" FILE\..*$format" "$page"
done
for format in $("$bin" --help | grep -oE -- '^  --record-format [a-z0-9|]+' | cut -d' ' -f4 | tr '|' ' '); do
    check "the manual page has --record-format $format" grep -qE -- "^\.BI \\\\-\\\\-record\\\\-format .*$format" "$page"
done
if command -v groff >/dev/null; then
    check "the manual page formats without a warning" \
        sh -c '! groff -man -Tutf8 -ww -z "$1" 2>&1 | grep .' - "$page"

    # The page as plain text, on lines long enough that nothing is hyphenated or broken.
    text=$(groff -man -Tascii -P-cbou -rLL=1000n -rHY=0 "$page" 2>/dev/null)
    section() { sed -n "/^$1\$/,/^[A-Z]/p" <<<"$text" | sed '1d;$d'; }
    synopsis=$(section SYNOPSIS | tr -s ' \n' '  ')
    while IFS= read -r option; do
        case $option in
            "-h, --help"|--version)
                check "the synopsis has $option" grep -qF -- "--help | --version" <<<"$synopsis" ;;
            *)
                check "the synopsis has [$option]" grep -qF -- "[$option]" <<<"$synopsis" ;;
        esac
    done <<<"$help_options"

    # The OPTIONS list's items, as the page writes them (.TP tags, at the first indent). A tag
    # shorter than the indent has its description on its line, from a capitalised word on (the
    # values a tag names are in capitals or lower case).
    listed=$(section OPTIONS | grep -E '^       -' | sed 's/^ *//; s/ [A-Z][a-z].*//; s/ *$//' | sort)
    check "the manual page's OPTIONS are exactly those of --help, written the same" \
        diff <(sort <<<"$help_options") <(echo "$listed")
    for heading in ENVIRONMENT EXAMPLES "EXIT STATUS"; do
        check "the manual page has $heading" grep -qx "$heading" <<<"$text"
    done
    check "the manual page does not say TERM is not relied on" sh -c '! grep -qi "not relied on" "$1"' - "$page"
fi

finish
