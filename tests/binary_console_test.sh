#!/bin/bash
# The advert on a Linux virtual terminal: a Debian kernel of the test's own in QEMU (tests/guest.sh)
# runs it on tty1 with TERM=linux, where no terminal but the kernel's own draws it. The guest reads
# the screen back from /dev/vcsa1, characters and attributes, once it holds still; it must be a
# frame of the golden run as the console shows it (half blocks: the console's font has no braille;
# its 16 colours, bright by bold over the eight backgrounds; the message as text). A key pressed on
# the machine's keyboard (the monitor's sendkey) ends it with status 0 and the board's name and
# number on the console. CONSOLE says which: "text", the VGA's text mode (80x25), or
# "framebuffer", the kernel's framebuffer console on the bochs display driver at 1280x720 (160x45
# cells of the same font), as on a machine with a graphics card.
set -u
bin=$1
console_screen=$2
console=${3:-text}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guest.sh"
guest_kernel
test_folder stop_guest

guest_root
guest_program "$bin"
display=(-vga std)
if [ "$console" = framebuffer ]; then
    guest_modules bochs
    display=(-device VGA,edid=on,xres=1280,yres=720)
fi
cat >"$tmp/work.sh" <<'WORK'
export TERM=linux LC_ALL=C.UTF-8 HOME=/tmp LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu
# The framebuffer console, where there is one, settled at its size first.
if grep -q bochs /proc/modules 2>/dev/null; then
    for tenth in $(seq 100); do [ -e /dev/fb0 ] && break; sleep 0.1; done
    sleep 1
fi
echo "console $(stty size </dev/tty1)"
# A frame a 31.7 years: the console keeps showing the first frame.
setsid -c /build/starlit-advert --display terminal --seed 1234.5 --fps 1e-9 </dev/tty1 >/dev/tty1 2>/tmp/err &
advert=$!
# The screen once the picture is on it (half blocks, df and dc in the console's font) and it holds
# still: read the same twice, a second apart.
last=""
for second in $(seq 200); do
    sleep 1
    now=$(md5sum </dev/vcsa1)
    [ "$now" = "$last" ] && od -An -tx1 -v </dev/vcsa1 | grep -q ' d[fc]' && break
    last=$now
done
echo "screen begin"; base64 </dev/vcsa1; echo "screen end"
echo "drawn"
report_ending "$advert"
WORK
guest_boot "$tmp/work.sh" "${display[@]}"

if ! guest_waits_for drawn 240; then
    echo "FAILED: the guest did not show the advert"; cat "$tmp/serial.log" "$tmp/qemu.log"; exit 1
fi
tr -d '\r' <"$tmp/serial.log" | grep '^console'
guest_block screen | base64 -d >"$tmp/screen"
"$console_screen" "$tmp/screen" 5 >"$tmp/found"
check "the console shows a frame of the golden run, as its 16 colours and half blocks give it" test $? -eq 0 ||
    cat "$tmp/found"
head -1 "$tmp/found"

monitor "sendkey q" >/dev/null
check "a key on the machine's keyboard ends it" guest_waits_for "status 0" 60 || grep '^status' "$tmp/serial.log"
guest_waits_for "exit screen end" 30
guest_block "exit screen" | base64 -d >"$tmp/exit"
check "the board's name on the console" grep -q "THE STARLIT COVE BBS" <(vcsa_text "$tmp/exit")
check "its number" grep -q "(723) 555-0117" <(vcsa_text "$tmp/exit")
check "nothing on standard error" test -z "$(guest_block errors)" || guest_block errors
guest_waits_for "guest: done" 60
stop_guest
finish
