# A Linux machine of the test's own: Debian's kernel (its package's /boot/vmlinuz-* and modules)
# booted in QEMU's software emulation from a small initramfs the test makes: busybox, the program
# from the build folder with the window module and every library they need (found by ldd), the
# kernel modules asked for with theirs (modules.dep), and a script the guest runs. The guest
# writes its report on its first serial port; the test reads it from $tmp/serial.log and talks to
# QEMU's monitor (screendump, sendkey). Source it after lib.sh and test_folder; stop_guest stops
# the machine (call it from the test's EXIT command).

guest_pid=""

# guest_kernel: $kernel and $modules, the newest kernel installed with its modules; the test is
# skipped without one, or without QEMU, busybox or cpio.
guest_kernel() {
    require qemu-system-x86_64 cpio gzip python3
    [ -x /bin/busybox ] || { echo "skipped: busybox-static is not installed (make test installs it)"; exit 77; }
    kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -1)
    local version=${kernel#/boot/vmlinuz-}
    modules=/lib/modules/$version
    if [ -z "$kernel" ] || [ ! -r "$kernel" ] || [ ! -r "$modules/modules.dep" ]; then
        echo "skipped: no Debian kernel with its modules in /boot and /lib/modules (linux-image-amd64; make test installs it)"
        exit 77
    fi
}

# guest_root: the initramfs's folder, $root, with busybox and the folders the guest mounts.
guest_root() {
    root=$tmp/root
    mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc,lib64} "$root/usr/share/terminfo"
    cp /bin/busybox "$root/bin/busybox"
    : >"$root/modules.order"
}

# guest_copy FILE...: each file at its own path in the guest, with the shared libraries it needs.
guest_copy() {
    local file lib
    for file in "$@"; do
        mkdir -p "$root$(dirname "$file")"
        cp -L "$file" "$root$file"
        for lib in $(ldd "$file" 2>/dev/null | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) (.*/\1/p'); do
            [ -e "$root$lib" ] && continue
            mkdir -p "$root$(dirname "$lib")"
            cp -L "$lib" "$root$lib"
        done
    done
}

# guest_program PROGRAM: the program as built, at /build of the guest beside a CMake cache (as
# the top of a build folder, where it loads its modules from lib/starlit-advert), with the
# window module; the UTF-8 locale and the console's terminfo entry.
guest_program() {
    local build
    build=$(dirname "$1")
    mkdir -p "$root/build/lib/starlit-advert"
    : >"$root/build/CMakeCache.txt"
    cp "$1" "$root/build/starlit-advert"
    guest_copy "$1"
    rm -f "$root$1"
    cp "$build/lib/starlit-advert/starlit-window.so" "$root/build/lib/starlit-advert/"
    guest_copy "$build/lib/starlit-advert/starlit-window.so"
    rm -f "$root$build/lib/starlit-advert/starlit-window.so"
    [ -d /usr/lib/locale/C.utf8 ] && mkdir -p "$root/usr/lib/locale" && cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
    # Where the system has it (Debian: /lib/terminfo), at the same place.
    local entry
    for entry in /etc/terminfo/l/linux /lib/terminfo/l/linux /usr/share/terminfo/l/linux; do
        [ -r "$entry" ] && mkdir -p "$root$(dirname "$entry")" && cp "$entry" "$root$entry"
    done
    return 0
}

# guest_modules NAME...: the kernel modules, each after those it needs, loaded by the guest's init.
guest_modules() {
    local name path dep
    for name in "$@"; do
        path=$(grep -m1 "/$name\.ko[^:]*:" "$modules/modules.dep" | cut -d: -f1)
        [ -n "$path" ] || { echo "FAILED: the kernel has no module $name"; exit 1; }
        # modules.dep lists what a module needs with the most basic last: loaded first.
        for dep in $(grep -m1 "^$path:" "$modules/modules.dep" | cut -d: -f2 | tr ' ' '\n' | tac) "$path"; do
            grep -qx "$dep" "$root/modules.order" && continue
            mkdir -p "$root/$(dirname "$dep")"
            cp "$modules/$dep" "$root/$dep"
            echo "$dep" >>"$root/modules.order"
        done
    done
}

# guest_init PROGRAM: the guest's init hands the machine to PROGRAM (with the libraries it needs)
# once its modules are loaded, as the first process, instead of running the work script.
guest_init() {
    guest_copy "$1"
    ln -s "$1" "$root/system-manager"
}

# guest_boot SCRIPT [QEMU OPTION...]: packs the initramfs with SCRIPT as the guest's work (run by
# its init with the report going to the serial port, with report_ending PID at hand, then the
# machine powers off), and boots it on one emulated core in the background ($guest_pid), for
# 290 seconds at most.
guest_boot() {
    local script=$1
    shift
    cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t devtmpfs dev /dev
mount -t proc proc /proc
mount -t sysfs sys /sys
for module in $(cat /modules.order); do insmod "/$module" || echo "guest: insmod $module failed"; done
# A system manager to run as the first process, when the test gives one (guest_init).
[ -x /system-manager ] && exec /system-manager
sh -c '. /report.sh; . /work.sh' </dev/null >/dev/ttyS0 2>&1
echo "guest: done"
poweroff -f
INIT
    # What every work script reports once the program it started ends: its status, the console's
    # screen after it (/dev/vcsa1) and what it wrote to /tmp/err.
    cat >"$root/report.sh" <<'REPORT'
report_ending() {
    wait "$1"
    echo "status $?"
    sleep 1
    echo "exit screen begin"; base64 </dev/vcsa1; echo "exit screen end"
    echo "errors begin"; cat /tmp/err; echo "errors end"
}
REPORT
    chmod 755 "$root/init"
    cp "$script" "$root/work.sh"
    (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$tmp/initrd.gz"
    rm -rf "$root"
    # Bounded by itself too, should the test be ended before its EXIT trap could stop it.
    timeout 290 qemu-system-x86_64 -accel tcg -smp 1 -m 1024 -nodefaults -no-reboot -display none \
        -kernel "$kernel" -initrd "$tmp/initrd.gz" \
        -append "console=ttyS0 loglevel=3 panic=-1 rdinit=/init" \
        -serial "file:$tmp/serial.log" -monitor "unix:$tmp/monitor,server,nowait" "$@" \
        >"$tmp/qemu.log" 2>&1 &
    guest_pid=$!
}

# vcsa_text FILE: the characters of a console's screen as /dev/vcsa gives it (rows, columns, the
# cursor, then a character and its colours a cell), a line a row, in code page 437.
# (One write of the whole screen, which a pipe holds: a reader that stops at the first match, as
# grep -q does, leaves the writer no broken pipe to report.)
vcsa_text() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); rows, cols = d[0], d[1]
sys.stdout.write("".join(bytes(d[4 + 2 * (r * cols + c)] for c in range(cols)).decode("cp437").rstrip() + "\n" for r in range(rows)))' "$1"; }
# guest_said LINE: the guest's report has that line.
guest_said() { [ -e "$tmp/serial.log" ] && tr -d '\r' <"$tmp/serial.log" | grep -qx -- "$1"; }
# guest_waits_for LINE SECONDS: waits for that line of the report while the guest runs.
guest_waits_for() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        guest_said "$1" && return 0
        kill -0 "$guest_pid" 2>/dev/null || { guest_said "$1"; return; }
        sleep 0.5
    done
    return 1
}
# guest_block NAME: the lines of the report between "NAME begin" and "NAME end".
guest_block() { tr -d '\r' <"$tmp/serial.log" | sed -n "/^$1 begin\$/,/^$1 end\$/p" | sed '1d;$d'; }

# monitor COMMAND: one command to QEMU's monitor; its answer on standard output.
monitor() {
    timeout 30 python3 - "$tmp/monitor" "$1" <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
def read_prompt():
    data = b""
    while not data.endswith(b"(qemu) "):
        part = s.recv(4096)
        if not part:
            break
        data += part
    return data
read_prompt()
s.sendall(sys.argv[2].encode() + b"\n")
sys.stdout.write(read_prompt().decode(errors="replace"))
PY
}

# The guest's display at 1280x720 with the program's picture enlarged to 960x720 in its middle
# (the kiosk), read through the monitor's screendump; $find_frame is the test's frame finder.
# display_dump NAME: the display as raw RGB in $tmp/NAME.rgb, its screendump in $tmp/NAME.ppm.
display_dump() {
    rm -f "$tmp/$1.ppm"
    monitor "screendump $tmp/$1.ppm" >/dev/null
    eventually test -s "$tmp/$1.ppm" || return 1
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read().split(b"\n", 3); sys.stdout.buffer.write(d[3])' "$tmp/$1.ppm" >"$tmp/$1.rgb"
}
# display_shows_a_frame: the 960x720 in the middle of the display ($tmp/display.ppm) is a frame
# of the golden run; what the finder says in $tmp/found.
display_shows_a_frame() {
    display_dump display || return 1
    python3 - "$tmp/display.ppm" "$tmp/picture.rgb" <<'PY' || return 1
import sys
d = open(sys.argv[1], 'rb').read().split(b'\n', 3)
w, h = map(int, d[1].split())
if (w, h) != (1280, 720):
    sys.exit(1)
rows = [d[3][(y * w + 160) * 3:(y * w + 1120) * 3] for y in range(h)]
open(sys.argv[2], 'wb').write(b''.join(rows))
PY
    "$find_frame" "$tmp/picture.rgb" 960 720 5 >"$tmp/found" 2>&1
}
# display_shows_a_frame_within SECONDS: looked at until it shows one (a loaded machine emulates
# slowly).
display_shows_a_frame_within() {
    local deadline=$((SECONDS + $1))
    until display_shows_a_frame; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 1
    done
}
# display_shows_a_console NAME: the display (dumped as NAME) shows a console, not the picture: no
# frame in it, and not what it showed when a frame was last found.
display_shows_a_console() {
    display_dump "$1" && ! "$find_frame" "$tmp/$1.rgb" 1280 720 5 >/dev/null 2>&1 && ! cmp -s "$tmp/$1.ppm" "$tmp/display.ppm"
}

# stop_guest: the machine stopped, if it still runs.
stop_guest() {
    [ -n "$guest_pid" ] || return 0
    kill "$guest_pid" 2>/dev/null
    wait "$guest_pid" 2>/dev/null
    guest_pid=""
}
