#!/bin/bash
# The Windows installer under Wine, in a prefix of the test's own (BUILD: the Windows build of the
# windows_build fixture, with its starlit-advert.msi): `msiexec /i` puts the program and its
# screensaver into Program Files\Starlit Advert, byte for byte the ones built, and a Start menu
# entry; the installed program runs; `msiexec /x` takes all of it away again, leaving the
# prefix's files and its registry key as they were before.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
require wine wineserver wixl x86_64-w64-mingw32-g++-posix
msi=$build/starlit-advert.msi
if [ ! -f "$msi" ]; then
    echo "skipped: $msi was not built (the windows_build fixture builds it where its tools are)"
    exit 77
fi

test_folder stop_wine
# No display: the installer runs without its user interface (/qn), as an administrator's script
# runs it.
unset DISPLAY WAYLAND_DISPLAY
use_wine
export HOME=$tmp/home WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
if ! timeout 180 wine wineboot -i >"$tmp/wineboot.log" 2>&1; then
    cat "$tmp/wineboot.log"
    echo "FAILED: the Wine prefix was not made"
    exit 1
fi
timeout 60 wineserver -w
win() { printf 'Z:%s' "${1//\//\\}"; }
# The prefix's files and folders, with their sizes, as they stand; not Windows's own cache of the
# installers it ran (C:\windows\Installer, which Wine makes at the first install and Windows
# always has), whose files are looked at on their own.
snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . \( -path ./windows/temp -o -path ./windows/Installer \) -prune -o -printf '%p %s\n' | sort) >"$1"
}
snapshot "$tmp/before"
folder="$WINEPREFIX/drive_c/Program Files/Starlit Advert"

timeout 120 wine msiexec /i "$(win "$msi")" /qn >"$tmp/install.log" 2>&1
check "msiexec /i: status 0" test $? -eq 0 || cat "$tmp/install.log"
check "the program in Program Files\\Starlit Advert, the one built" cmp -s "$folder/starlit-advert.exe" "$build/starlit-advert.exe"
check "the screensaver beside it, the one built" cmp -s "$folder/starlit-advert.scr" "$build/starlit-advert.scr"
entry=$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/The Starlit Cove BBS.lnk' | head -1)
check "a Start menu entry: The Starlit Cove BBS" test -n "$entry"
check "the entry starts the program installed" sh -c 'grep -aq "starlit-advert.exe" "$1" && grep -aq "Starlit Advert" "$1"' - "$entry"
key='HKLM\Software\Starlit Cove\Starlit Advert'
check "the installer's registry key" sh -c 'timeout 60 wine reg query "$1" 2>/dev/null | grep -q StartMenu' - "$key"
timeout 60 wine "C:\\Program Files\\Starlit Advert\\starlit-advert.exe" --display none --fps 0 --frames 5 >"$tmp/out" 2>"$tmp/err" </dev/null
check "the installed program runs: status 0" test $? -eq 0 || cat "$tmp/err"
expected_exit_screen >"$tmp/expected"
check "the installed program leaves the exit screen" cmp -s "$tmp/out" "$tmp/expected"

timeout 120 wine msiexec /x "$(win "$msi")" /qn >"$tmp/remove.log" 2>&1
check "msiexec /x: status 0" test $? -eq 0 || cat "$tmp/remove.log"
timeout 60 wineserver -w
check "the folder in Program Files is gone" test ! -e "$folder"
check "the Start menu entry is gone" test ! -e "$entry"
check "the registry key is gone" sh -c '! timeout 60 wine reg query "HKLM\\Software\\Starlit Cove" >/dev/null 2>&1'
snapshot "$tmp/after"
check "nothing is left: the prefix's files as before the install" cmp -s "$tmp/before" "$tmp/after" ||
    diff "$tmp/before" "$tmp/after" | head -20
check "no copy of the installer kept" test -z "$(find "$WINEPREFIX/drive_c/windows/Installer" -type f 2>/dev/null)"

finish
