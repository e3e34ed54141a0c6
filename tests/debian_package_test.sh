#!/bin/bash
# The Debian packages as a sysop gets them: `make deb-package` builds them from debian/ (in a build
# folder of the test's own): starlit-advert, without FFmpeg among its dependencies, and
# starlit-advert-video, the module. lintian, pedantic and with the informational tags, finds
# nothing in them that an override does not explain. apt installs them into a fresh Debian root
# made by mmdebstrap, fetching the libraries their dependencies name: the program runs there from
# root's PATH and a user's, says which module a video needs until starlit-advert-video is
# installed, and then records one; the autopkgtest's scripts pass there; and the packages come off
# again with apt remove, then apt purge, as apt users expect.
set -u
source_dir=$1
work_parent=$2
source "$(dirname "$0")/lib.sh"
require mmdebstrap dpkg-buildpackage dh
if [ "$(id -u)" -ne 0 ]; then echo "skipped: making a Debian root needs root"; exit 77; fi
if ! getent hosts deb.debian.org >/dev/null; then echo "skipped: the Debian mirror is not reachable"; exit 77; fi
export LC_ALL=C.UTF-8 TERM=dumb

debian_work "$work_parent" deb

check "make deb-package builds the packages" make_debs "$source_dir" "$work/build" 022
version=$(sed -n 's/^project(starlit_advert VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$work/build/starlit-advert_${version}_$arch.deb
video_deb=$work/build/starlit-advert-video_${version}_$arch.deb
check "the program's package is there" test -f "$deb"
check "the video module's package is there" test -f "$video_deb"
[ -f "$deb" ] && [ -f "$video_deb" ] || { tail -n 40 "$work/build.log"; finish; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/starlit-advert ./usr/share/man/man6/starlit-advert.6.gz \
            ./usr/share/applications/org.starlitcove.StarlitAdvert.desktop \
            ./usr/share/metainfo/org.starlitcove.StarlitAdvert.metainfo.xml \
            ./usr/share/icons/hicolor/16x16/apps/starlit-advert.png ./usr/share/icons/hicolor/256x256/apps/starlit-advert.png \
            ./usr/share/xscreensaver/config/starlit-advert.xml ./usr/libexec/xscreensaver/starlit-advert \
            ./usr/lib/starlit-advert/starlit-window.so \
            ./usr/share/doc/starlit-advert/copyright ./usr/share/doc/starlit-advert/changelog.gz; do
    check "the program's package holds $path" grep -qxF -- "$path" <<<"$contents"
done
check "the program's package holds no video module" bash -c '! grep -q starlit-video <<<"$1"' - "$contents"
check "the video module's package holds /usr/lib/starlit-advert/starlit-video.so" \
    grep -qxF ./usr/lib/starlit-advert/starlit-video.so <(dpkg-deb -c "$video_deb" | awk '{print $6}')
depends=$(dpkg-deb -f "$deb" Depends)
check "the program's dependencies come from its libraries (libsdl2, libc6)" \
    sh -c 'case "$1" in *libsdl2-2.0-0*) case "$1" in *libc6*) exit 0;; esac;; esac; exit 1' - "$depends"
check "the program does not depend on FFmpeg" sh -c 'case "$1" in *libav*|*libsw*|*ffmpeg*) exit 1;; esac' - "$depends"
check "the program suggests the video module" sh -c 'dpkg-deb -f "$1" Suggests | grep -q starlit-advert-video' - "$deb"
check "the video module depends on FFmpeg's libraries and this very program" \
    sh -c 'd=$(dpkg-deb -f "$1" Depends); case "$d" in *libavcodec*) case "$d" in *"starlit-advert (= $2)"*) exit 0;; esac;; esac; exit 1' \
    - "$video_deb" "$version"
check "both packages name the homepage" \
    sh -c 'test -n "$(dpkg-deb -f "$1" Homepage)" && test -n "$(dpkg-deb -f "$2" Homepage)"' - "$deb" "$video_deb"
if command -v lintian >/dev/null; then
    # (lintian leaves a file of its own in TMPDIR: in the test's folder, it goes with it.)
    TMPDIR=$work lintian --pedantic -I -E "$work"/build/*.deb >"$work/lintian.txt" 2>/dev/null
    check "lintian, pedantic, reports nothing that no override explains" test ! -s "$work/lintian.txt"
    cat "$work/lintian.txt"
fi

# A fresh bookworm root (the apt variant: apt and what it needs, nothing else), thrown away at the
# end (the null format). apt installs the program there with its dependencies; it runs from root's
# PATH and a user's; a video names the missing module until the module's package is installed.
cp "$deb" "$work/starlit-advert.deb"
cp "$video_deb" "$work/starlit-advert-video.deb"
cp -r "$source_dir/debian/tests" "$work/autopkgtest"
cat >"$work/inside.sh" <<'INSIDE'
#!/bin/sh
# Run inside the root: each step writes its status to /tmp/out/NAME.
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 TERM=dumb
o=/tmp/out
mkdir -p $o
step() { name=$1; shift; "$@" >"$o/$name.log" 2>&1; echo $? >"$o/$name"; }
step install apt-get install -y -q /tmp/starlit-advert.deb
cd /tmp
step root_path env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin sh -c 'starlit-advert --display none --frames 5 >/tmp/out/shown'
step user_path env PATH=/usr/local/bin:/usr/bin:/bin:/usr/games setpriv --reuid=65534 --regid=65534 --clear-groups starlit-advert --display none --frames 5
step manual sh -c 'man -w 6 starlit-advert || ls /usr/share/man/man6/starlit-advert.6.gz'
step no_module sh -c '! starlit-advert --display none --fps 0 --frames 5 --record /tmp/a.mp4 && test ! -e /tmp/a.mp4'
cp "$o/no_module.log" "$o/no_module.message"
step headless /tmp/autopkgtest/headless
step install_video apt-get install -y -q /tmp/starlit-advert-video.deb
step video /tmp/autopkgtest/video
step install_x apt-get install -y -q --no-install-recommends xvfb xauth imagemagick
step screensaver /tmp/autopkgtest/screensaver
step remove apt-get remove -y -q starlit-advert starlit-advert-video
step purge apt-get purge -y -q starlit-advert starlit-advert-video
step gone sh -c '! dpkg -l starlit-advert starlit-advert-video 2>/dev/null | grep -q "^[a-z][a-z] " && test ! -e /usr/bin/starlit-advert && test ! -e /usr/lib/starlit-advert'
INSIDE
chmod +x "$work/inside.sh"
timeout 900 mmdebstrap --quiet --variant=apt --format=null \
    --customize-hook="copy-in '$work/starlit-advert.deb' '$work/starlit-advert-video.deb' '$work/inside.sh' '$work/autopkgtest' /tmp" \
    --customize-hook='chroot "$1" /tmp/inside.sh' \
    --customize-hook="copy-out /tmp/out '$work'" \
    bookworm /dev/null >"$work/mmdebstrap.log" 2>&1
out=$work/out
passed() { test "$(cat "$out/$1" 2>/dev/null)" = 0 || { cat "$out/$1.log" 2>/dev/null | tail -n 20; false; }; }
check "apt installs the program into a fresh Debian root" passed install
check "the installed program runs from root's PATH" passed root_path
check "the installed program leaves the exit screen" cmp "$out/shown" <(expected_exit_screen)
check "the installed program runs from a user's PATH" passed user_path
check "the manual page is installed" passed manual
check "without the video module a video is refused" passed no_module
check "the refusal names the missing module" grep -q 'starlit-video.so' "$out/no_module.message"
check "the autopkgtest's headless test passes" passed headless
check "apt installs the video module" passed install_video
check "the autopkgtest's video test passes" passed video
check "the autopkgtest's screensaver test passes" passed screensaver
check "apt removes both packages" passed remove
check "apt purges them after the removal" passed purge
check "nothing of them is left" passed gone
[ "$failures" -eq 0 ] || tail -n 20 "$work/mmdebstrap.log"

finish
