#!/bin/bash
# The kiosk: --display window with no X server and no Wayland compositor, on the kernel's own
# display. A Debian kernel of the test's own in QEMU (tests/guest.sh) with its bochs display
# driver (the emulated VGA, whose screen says it prefers 1280x720) runs the program on tty1, as
# the shipped unit does; the display (the monitor's screendump) shows a frame of the golden run
# enlarged by the window's rule to 960x720, letterboxed 4:3 in the middle, black beside it. A key
# on the machine's keyboard (sendkey) ends it with status 0, and the console shows the board's
# name and number again. Switched to another console and back, the display shows that console and
# then the advert again. Where no display can be had, the window says why and ends with status 1.
set -u
bin=$1
find_frame=$2
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guest.sh"
guest_kernel
test_folder stop_guest

# Here, with no window system named and no display of the kernel's: why not, at once.
if ! ls /dev/dri/card* >/dev/null 2>&1; then
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" --display window </dev/null >/dev/null 2>"$tmp/err"
    status=$?
    check "no display of the kernel's here: status 1" test "$status" -eq 1 || echo "status $status"
    check "it says why: no window system, no /dev/dri/card*" \
        grep -q "DISPLAY and WAYLAND_DISPLAY are not set, and the kernel's display cannot be shown on: there is no /dev/dri/card\*" "$tmp/err" ||
        cat "$tmp/err"
fi

guest_root
guest_program "$bin"
guest_modules bochs
cat >"$tmp/work.sh" <<'WORK'
export TERM=linux LC_ALL=C.UTF-8 HOME=/tmp LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu
unset DISPLAY WAYLAND_DISPLAY
for tenth in $(seq 100); do [ -e /dev/dri/card0 ] && break; sleep 0.1; done
echo "mode $(head -1 /sys/class/drm/card0-*/modes)"
# The second console made, as a getty would make it, with a line of its own.
echo "the second console" >/dev/tty2
# A frame a 31.7 years: the display keeps showing the first frame.
setsid -c /build/starlit-advert --display window --seed 1234.5 --fps 1e-9 </dev/tty1 >/dev/tty1 2>/tmp/err &
advert=$!
echo "started"
report_ending "$advert"
# The test looks at the display, then presses Enter.
read -r -t 60 line </dev/tty1
WORK
guest_boot "$tmp/work.sh" -device VGA,edid=on,xres=1280,yres=720

if ! guest_waits_for started 240; then
    echo "FAILED: the guest did not start the program"; cat "$tmp/serial.log" "$tmp/qemu.log"; exit 1
fi
tr -d '\r' <"$tmp/serial.log" | grep '^mode'
check "the display shows a frame of the golden run, 960x720 by the window's rule" display_shows_a_frame_within 120 ||
    { cat "$tmp/found"; head -2 "$tmp/display.ppm" | tr '\n' ' '; echo; }
check "letterboxed 4:3 in the 1280x720 mode: black beside it" picture_between "$tmp/display.ppm" 160 1120
check "the program still runs: the window's keys are the console's" sh -c "! grep -q '^status' '$tmp/serial.log'"

# Another console and back (Ctrl+Alt+F2, Ctrl+Alt+F1): the kernel shows that console, then the
# advert again, which runs on.
monitor "sendkey ctrl-alt-f2" >/dev/null
check "Ctrl+Alt+F2: the display shows the second console" within 300 display_shows_a_console away
monitor "sendkey ctrl-alt-f1" >/dev/null
check "Ctrl+Alt+F1: the picture again, a frame of the golden run" display_shows_a_frame_within 60 || cat "$tmp/found"
check "the switches end nothing: it still runs" sh -c "! grep -q '^status' '$tmp/serial.log'"

monitor "sendkey q" >/dev/null
check "a key on the machine's keyboard ends it: status 0" guest_waits_for "status 0" 60 ||
    tr -d '\r' <"$tmp/serial.log" | grep '^status'
guest_waits_for "errors end" 30
guest_block "exit screen" | base64 -d >"$tmp/exit"
check "the console shows the board's name" grep -q "THE STARLIT COVE BBS" <(vcsa_text "$tmp/exit")
check "and its number" grep -q "(723) 555-0117" <(vcsa_text "$tmp/exit")
check "the display is the console's again, not the picture" display_shows_a_console after
monitor "sendkey ret" >/dev/null
check "nothing on standard error" test -z "$(guest_block errors)" || guest_block errors
guest_waits_for "guest: done" 60
stop_guest
finish
