#!/bin/bash
# The manual page agrees with --help: its synopsis shows every option with the values --help
# gives, its OPTIONS list has exactly the options of --help, each as --help writes it, each item
# says the numbers, variables and default --help gives for it, it names no option --help lacks and
# has every exit status --help gives, and it formats without a warning. The README and
# docs/USAGE.md (beside the page) name no option --help lacks, and USAGE.md describes every one.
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
docs=$(dirname "$page")
help_names=$(grep -oE -- '--[a-z-]+' <<<"$help_options")
for option in $help_names; do
    check "docs/USAGE.md's options describe $option" grep -qE -- "^\| .*\`$option( |\`)" "$docs/USAGE.md"
done
for doc in "$docs/../README.md" "$docs/USAGE.md"; do
    # Options written as code (`--name ...`) or on a starlit-advert command line.
    for option in $({ grep -oE -- '`--[a-z][a-z-]*' "$doc"; grep -oE -- 'starlit-advert( [^`|]*)' "$doc" |
                      grep -oE -- ' --[a-z][a-z-]*'; } | grep -oE -- '--[a-z-]+' | sort -u); do
        check "$option, which $(basename "$doc") names, is an option of --help" grep -qxF -- "$option" <<<"$help_names"
    done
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
    # Each option's item says what --help says of it: every number and every environment
    # variable --help names for it (a range, a default, a size), and a default that is one of its
    # values, as "the default".
    help_text=$("$bin" --help)
    while IFS= read -r option; do
        name=$(grep -oE -- '--[a-z-]+' <<<"$option" | tail -1)
        # --help's description of the option: the rest of its line and the lines indented under it.
        said=$(awk -v name="$name" '
            /^  -/ { on = 0; for (i = 1; i <= NF; ++i) if ($i == name || $i == name ",") on = 1
                     if (on && substr($0, 25, 2) == "  ") print substr($0, 27); next }
            /^                          / { if (on) print substr($0, 27); next }
            { on = 0 }' <<<"$help_text" | tr -s ' \n' '  ')
        # The page's item: its tag line and the lines under it, up to the next tag.
        item=$(section OPTIONS | awk -v tag="$option" '
            /^       -/ { on = (substr($0, 8, length(tag)) == tag && (length($0) == 7 + length(tag) || substr($0, 8 + length(tag), 1) == " ")) }
            on' | tr -s ' \n' '  ')
        check "the manual page describes $name" test "$(wc -w <<<"$item")" -gt "$(wc -w <<<"$option")"
        for number in $(grep -oE '(^|[^A-Za-z0-9.])[0-9]+(\.[0-9]+)?(e-?[0-9]+)?(x[0-9]+)?' <<<"$said" | sed 's/^[^0-9]//' | sort -u); do
            check "the manual page's $name says $number, as --help does" \
                grep -qE "(^|[^0-9.])${number//./\\.}([^0-9]|\$)" <<<"$item"
        done
        for variable in $(grep -oE '\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b' <<<"$said" | sort -u); do
            check "the manual page's $name names $variable, as --help does" grep -qw "$variable" <<<"$item"
        done
        default=$(grep -oE '\(default: [a-z]+\)' <<<"$said" | sed 's/(default: //; s/)//')
        if [ -n "$default" ] && grep -qE " ([a-z]+\|)*$default(\||$)" <<<"$option"; then
            check "the manual page's $name says $default is the default" grep -qF "$default (the default)" <<<"$item"
        fi
    done <<<"$help_options"

    # Every option the page names anywhere is one of --help's (a dash written for a minus counts).
    for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$text" | sort -u); do
        check "$option, which the manual page names, is an option of --help" grep -qxF -- "$option" \
            <(grep -oE -- '--[a-z-]+' <<<"$help_options")
    done
    # Every exit status --help gives is one of the page's EXIT STATUS.
    statuses=$(sed -n '/^Exit status:/,/^$/p' <<<"$help_text" | grep -oE '(^|[ ,])[0-9]+ (when|after|for)' | grep -oE '[0-9]+')
    check "--help gives the exit statuses" test -n "$statuses"
    for status in $statuses; do
        check "the manual page's EXIT STATUS has $status" grep -qE "^       $status( |\$)" <<<"$(section "EXIT STATUS")"
    done

    for heading in ENVIRONMENT EXAMPLES "EXIT STATUS"; do
        check "the manual page has $heading" grep -qx "$heading" <<<"$text"
    done
    check "the manual page does not say TERM is not relied on" sh -c '! grep -qi "not relied on" "$1"' - "$page"
fi

finish
