#!/bin/bash
# The systemd units the package ships, as systemd itself reads them (systemd-analyze verify): the
# telnet socket and its service, and the kiosk on the first console, each as configured by the
# build, its program the one built here and its manual page the one in docs/.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
require systemd-analyze man
test_folder
mkdir -p "$tmp/man/man6"
cp "$(dirname "$0")/../docs/starlit-advert.6" "$tmp/man/man6/"
for unit in starlit-advert-kiosk.service starlit-advert-telnet@.service; do
    sed "s|^ExecStart=[^ ]*|ExecStart=$build/starlit-advert|" "$build/$unit" >"$tmp/$unit"
done
cp "$(dirname "$0")/../data/systemd/starlit-advert-telnet.socket" "$tmp/"
MANPATH=$tmp/man timeout 60 systemd-analyze verify "$tmp"/*.service "$tmp"/*.socket >"$tmp/verify" 2>&1
status=$?
check "systemd reads every unit without a complaint" sh -c "test $status -eq 0 && test ! -s '$tmp/verify'" || cat "$tmp/verify"
kiosk=$build/starlit-advert-kiosk.service
check "the kiosk runs the window on the first console" \
    sh -c "grep -qx 'ExecStart=.*/starlit-advert --display window' '$kiosk' && grep -qx 'TTYPath=/dev/tty1' '$kiosk' && grep -qx 'StandardInput=tty' '$kiosk'"
check "with no window system named" grep -qx 'UnsetEnvironment=DISPLAY WAYLAND_DISPLAY' "$kiosk"
check "in place of the first console's login" grep -qx 'Conflicts=getty@tty1.service' "$kiosk"
finish
