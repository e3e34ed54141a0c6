#!/bin/bash
# The Debian package as a sysop gets it: `make deb-package` builds it (in a build folder of the
# test's own), lintian finds no error in it, and apt installs it into a fresh Debian root made by
# mmdebstrap, fetching the libraries its dependencies name; the installed program runs there.
set -u
source_dir=$1
work_parent=$2
source "$(dirname "$0")/lib.sh"
require mmdebstrap cpack dpkg-shlibdeps dpkg-buildflags
if [ "$(id -u)" -ne 0 ]; then echo "skipped: making a Debian root needs root"; exit 77; fi
if ! getent hosts deb.debian.org >/dev/null; then echo "skipped: the Debian mirror is not reachable"; exit 77; fi

mkdir -p "$work_parent"
work=$(mktemp -d "$work_parent/deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

check "make deb-package builds the package" \
    sh -c 'make -s -C "$1" deb-package DEB_BUILD="$2/build" JOBS=2 >"$2/build.log" 2>&1' - "$source_dir" "$work"
deb=$(ls "$work"/build/starlit-advert_*.deb 2>/dev/null | head -n 1)
check "the package is there" test -n "$deb"
[ -n "$deb" ] || { cat "$work/build.log"; finish; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/games/starlit-advert ./usr/share/man/man6/starlit-advert.6.gz \
            ./usr/share/applications/org.starlitcove.StarlitAdvert.desktop \
            ./usr/share/metainfo/org.starlitcove.StarlitAdvert.metainfo.xml \
            ./usr/share/icons/hicolor/16x16/apps/starlit-advert.png ./usr/share/icons/hicolor/256x256/apps/starlit-advert.png \
            ./usr/share/doc/starlit-advert/copyright ./usr/share/doc/starlit-advert/changelog.gz; do
    check "the package holds $path" grep -qxF -- "$path" <<<"$contents"
done
depends=$(dpkg-deb -f "$deb" Depends)
check "the dependencies come from the linked libraries (libsdl2, libavcodec, libc6)" \
    sh -c 'case "$1" in *libsdl2-2.0-0*libc6*|*libc6*libsdl2-2.0-0*) case "$1" in *libavcodec*) exit 0;; esac;; esac; exit 1' - "$depends"
if command -v lintian >/dev/null; then
    # (lintian leaves a file of its own in TMPDIR: in the test's folder, it goes with it.)
    TMPDIR=$work lintian "$deb" >"$work/lintian.txt" 2>/dev/null
    check "lintian reports no error" sh -c '! grep "^E:" "$1"' - "$work/lintian.txt"
    grep '^[EW]:' "$work/lintian.txt"
fi

# A fresh bookworm root (the apt variant: apt and what it needs, nothing else), thrown away at the
# end (the null format); apt installs the package there with its dependencies, and the program
# runs from the PATH a user has.
cp "$deb" "$work/starlit-advert.deb"
check "apt installs the package into a fresh Debian root, and it runs there" \
    timeout 600 mmdebstrap --quiet --variant=apt --format=null \
    --customize-hook="copy-in '$work/starlit-advert.deb' /tmp" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/starlit-advert.deb >/dev/null' \
    --customize-hook='chroot "$1" env PATH=/usr/local/bin:/usr/bin:/bin:/usr/games sh -c "starlit-advert --display none --frames 5 >/tmp/shown; echo \$? >/tmp/status; man -w 6 starlit-advert >/tmp/manual 2>&1 || ls /usr/share/man/man6 >/tmp/manual"' \
    --customize-hook="copy-out /tmp/shown /tmp/status /tmp/manual '$work'" \
    bookworm /dev/null
check "the installed program ends with status 0" test "$(cat "$work/status" 2>/dev/null)" = 0
check "the installed program leaves the exit screen" cmp "$work/shown" <(expected_exit_screen)
check "the manual page is installed" grep -q 'starlit-advert.6' "$work/manual"

finish
