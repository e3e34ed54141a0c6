#!/bin/bash
# The kiosk as the package ships it: its systemd unit (BUILD's starlit-advert-kiosk.service, the
# program built beside it) started by a real systemd, Debian's, as the first process of a Debian
# kernel of the test's own in QEMU (tests/guest.sh) with the bochs display driver. A drop-in runs
# the golden run (its seed, a frame a 31.7 years) in place of the unit's command line; the rest
# is the unit's own: a user of its own in the video group, the first console its terminal. The
# display shows a frame of the golden run letterboxed; the program runs as that user, not root;
# switched to another console and back, it shows that console and then the advert again; a key on
# the machine's keyboard ends it with status 0 and the board's name and number alone on tty1.
# The display's device is given to the video group by the test's own unit, as udev gives it.
set -u
build=$1
find_frame=$2
bin=$build/starlit-advert
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guest.sh"
guest_kernel
test_folder stop_guest
systemd=/lib/systemd/systemd
[ -x "$systemd" ] || { echo "skipped: systemd is not installed"; exit 77; }

guest_root
guest_program "$bin"
guest_modules bochs
guest_init "$systemd"
guest_copy /usr/bin/clear /bin/systemctl /bin/sh /bin/cat /bin/sleep /usr/bin/base64 /usr/bin/stat /usr/bin/timeout
units=$root/etc/systemd/system
mkdir -p "$units/starlit-advert-kiosk.service.d" "$root/lib/systemd/system" "$root/var/tmp" "$root/run"
# What every system has: the users and groups, the system's name, the targets and slices.
printf 'root:x:0:0:root:/root:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\ntty:x:5:\nvideo:x:44:\n' >"$root/etc/group"
cp /etc/os-release "$root/etc/os-release"
: >"$root/etc/machine-id"
cp /lib/systemd/system/*.target /lib/systemd/system/*.slice "$root/lib/systemd/system/"
sed "s|^ExecStart=[^ ]*|ExecStart=/build/starlit-advert|" "$build/starlit-advert-kiosk.service" >"$units/starlit-advert-kiosk.service"
cat >"$units/starlit-advert-kiosk.service.d/golden-run.conf" <<'UNIT'
[Service]
ExecStart=
ExecStart=/build/starlit-advert --display window --seed 1234.5 --fps 1e-9
Environment=LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu
UNIT
# The display's device for the video group, as udev's rules give it, before the kiosk starts.
cat >"$units/display-group.service" <<'UNIT'
[Unit]
Description=the display's device for the video group
Before=starlit-advert-kiosk.service
[Service]
Type=oneshot
ExecStart=/bin/sh -c 'for t in $(seq 100); do [ -e /dev/dri/card0 ] && break; sleep 0.1; done; chgrp video /dev/dri/card0; chmod 660 /dev/dri/card0'
# The second console made, as a getty on it would make it.
ExecStart=/bin/sh -c 'echo "the second console" >/dev/tty2'
UNIT
# The test's report on the serial port: the program's user, then once it ends its status and the
# first console's screen.
cat >"$units/report.service" <<'UNIT'
[Unit]
Description=the test's report
After=starlit-advert-kiosk.service
[Service]
Type=simple
StandardOutput=file:/dev/ttyS0
ExecStart=/bin/sh /report-kiosk.sh
UNIT
cat >"$root/report-kiosk.sh" <<'REPORT'
pid=0
for t in $(seq 600); do
    pid=$(systemctl show -P MainPID starlit-advert-kiosk.service)
    [ "$pid" != 0 ] && [ -n "$pid" ] && break
    sleep 0.1
done
echo "uid $(stat -c %u /proc/$pid)"
echo "started"
while [ -d "/proc/$pid" ]; do sleep 0.2; done
sleep 1
echo "status $(systemctl show -P ExecMainStatus starlit-advert-kiosk.service)"
echo "exit screen begin"; base64 </dev/vcsa1; echo "exit screen end"
REPORT
cat >"$units/kiosk-test.target" <<'UNIT'
[Unit]
Description=the kiosk's test
Wants=display-group.service starlit-advert-kiosk.service report.service
UNIT
ln -s kiosk-test.target "$units/default.target"
: >"$tmp/work.sh"
guest_boot "$tmp/work.sh" -device VGA,edid=on,xres=1280,yres=720

if ! guest_waits_for started 240; then
    echo "FAILED: systemd did not start the kiosk"; tr -d '\r' <"$tmp/serial.log" | tail -40; exit 1
fi
uid=$(tr -d '\r' <"$tmp/serial.log" | sed -n 's/^uid //p')
check "the unit runs the program as a user of its own, not root (uid $uid)" test "${uid:-0}" -gt 0
check "under systemd the display shows a frame of the golden run, letterboxed" display_shows_a_frame_within 120 ||
    { cat "$tmp/found"; tr -d '\r' <"$tmp/serial.log" | tail -20; }
# Another console and back, as the program's own user: it gives the display up and takes it again.
monitor "sendkey ctrl-alt-f2" >/dev/null
check "Ctrl+Alt+F2: the display shows the second console" within 300 display_shows_a_console away
monitor "sendkey ctrl-alt-f1" >/dev/null
check "Ctrl+Alt+F1: the picture again" display_shows_a_frame_within 60 || cat "$tmp/found"
monitor "sendkey q" >/dev/null
check "a key on the machine's keyboard ends it: status 0" guest_waits_for "status 0" 60 ||
    tr -d '\r' <"$tmp/serial.log" | grep '^status'
guest_waits_for "exit screen end" 30
guest_block "exit screen" | base64 -d >"$tmp/exit"
vcsa_text "$tmp/exit" >"$tmp/exit.txt"
check "the first console shows the board's name and number, alone, at their places" \
    sh -c "sed -n 1p '$tmp/exit.txt' | grep -qx 'THE STARLIT COVE BBS' && sed -n 2p '$tmp/exit.txt' | grep -qx '   (723) 555-0117' && test \$(grep -c . '$tmp/exit.txt') -eq 2" ||
    cat "$tmp/exit.txt"
stop_guest
finish
