#!/bin/bash
# The Debian packages are reproducible: two builds by `make deb-package`, on different days (the
# second under faketime, three days on), in different folders and with different umasks, give
# bit-identical packages. The dates inside are debian/changelog's (SOURCE_DATE_EPOCH, as
# dpkg-buildpackage sets it), the build folder is mapped away and the modes are the package's own.
# When two differ, diffoscope says how (its first lines).
set -u
source_dir=$1
work_parent=$2
source "$(dirname "$0")/lib.sh"
require dpkg-buildpackage dh faketime
export LC_ALL=C.UTF-8 TERM=dumb

mkdir -p "$work_parent"
work=$(mktemp -d "$work_parent/repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

check "the first build (umask 022)" \
    sh -c 'umask 022; make -s -C "$1" deb-package DEB_BUILD="$2/a" JOBS=2 >"$2/a.log" 2>&1' - "$source_dir" "$work"
check "the second build (umask 077, three days on, another folder)" \
    sh -c 'umask 077; faketime -f +3d make -s -C "$1" deb-package DEB_BUILD="$2/elsewhere/b" JOBS=2 >"$2/b.log" 2>&1' \
    - "$source_dir" "$work"
check "the second build ran on another day" \
    sh -c 'test "$(faketime -f +3d date +%F)" != "$(date +%F)"'
debs=$(cd "$work/a" && ls ./*.deb 2>/dev/null)
check "the first build made the two packages and their debug symbols" test "$(wc -w <<<"$debs")" -eq 4
for deb in $debs; do
    name=${deb#./}
    if ! check "$name is the same from both builds" cmp "$work/a/$name" "$work/elsewhere/b/$name"; then
        command -v diffoscope >/dev/null &&
            timeout 300 diffoscope --no-progress "$work/a/$name" "$work/elsewhere/b/$name" 2>&1 | head -n 60
    fi
done
finish
