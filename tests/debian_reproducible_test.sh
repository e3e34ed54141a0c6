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

debian_work "$work_parent" repro

check "the first build (umask 022)" make_debs "$source_dir" "$work/a" 022
check "the second build (umask 077, three days on, another folder)" \
    make_debs "$source_dir" "$work/elsewhere/b" 077 faketime -f +3d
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
