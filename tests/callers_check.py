#!/usr/bin/env python3
"""The advert for a board's callers, end to end: one check a line of output, "ok: NAME" or
"FAILED: NAME", for tests/binary_callers_test.sh. Every process started here has a timeout and is
stopped by its own PID; sockets are on 127.0.0.1 at ports the kernel picked."""
import os, pty, select, signal, socket, struct, subprocess, sys, tempfile, time, zlib

program, folder = sys.argv[1], sys.argv[2]
env = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm")
failures = 0


def check(name, ok, why=""):
    global failures
    print(("ok: " if ok else "FAILED: ") + name + ("" if ok else " " + why), flush=True)
    failures += 0 if ok else 1


def ended(proc, seconds):
    try:
        proc.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return False


def serve_one(args):
    """A listener on a free port of 127.0.0.1 that hands its one connection to the program as its
    standard input and output, as inetd does. Returns the port and the program's process."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]

    def start():
        conn, _ = listener.accept()
        listener.close()
        proc = subprocess.Popen([program, "--telnet"] + args, stdin=conn, stdout=conn, stderr=subprocess.PIPE, env=env)
        conn.close()
        return proc
    return port, start


# The .ANS: its SAUCE read back, and ansilove's picture of its last screen.
ans = os.path.join(folder, "advert.ans")
subprocess.run([program, "--display", "none", "--record", ans, "--frames", "700", "--fps", "0", "--seed", "1234.5"],
               env=env, timeout=120, check=True, stdout=subprocess.DEVNULL)
data = open(ans, "rb").read()
sauce = data[-128:]
check("the .ANS ends in a SAUCE record", sauce[:7] == b"SAUCE00")
fields = struct.unpack("<5s2s35s20s20s8sIBBHHHHBB22s", sauce)
check("its title and group", fields[2].rstrip(b" ") == b"The Starlit Cove BBS" and fields[4].rstrip(b" ") == b"The Starlit Cove BBS")
check("its date", fields[5] == time.strftime("%Y%m%d").encode() or fields[5].isdigit())
check("its file size is the bytes before the end-of-file byte", fields[6] == len(data) - 129 and data[fields[6]] == 0x1A)
check("character data, ANSi, 80 columns, 25 lines", fields[7:11] == (1, 1, 80, 25))
check("8-pixel letters, legacy aspect, IBM VGA", fields[14] == 0x0A and fields[15].rstrip(b"\0") == b"IBM VGA")
check("its size fits 115200 baud over the advert's 10 s", len(data) <= 11520 * 10 + 6000, str(len(data)))
check("no byte past code page 437's blocks", all(b < 0x80 or b in (0xDB, 0xDC, 0xDF) for b in data[:fields[6]]))
try:
    png = os.path.join(folder, "advert.png")
    subprocess.run(["ansilove", "-o", png, ans], timeout=60, check=True, stdout=subprocess.DEVNULL)
    raw = open(png, "rb").read()
    width, height = struct.unpack(">II", raw[16:24])
    check("ansilove draws the exit screen's two lines, 80 columns of 8 pixels", (width, height) == (640, 32), f"{width}x{height}")
    # The picture's pixels: each row's filter byte, then RGB or palette bytes; read with zlib alone.
    chunks, at = {}, 8
    while at < len(raw):
        n, kind = struct.unpack(">I4s", raw[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += raw[at + 8:at + 8 + n]
        at += 12 + n
    depth, colour_type = raw[24], raw[25]
    pixels = zlib.decompress(chunks[b"IDAT"])
    palette = chunks.get(b"PLTE", b"")
    per = {2: 3, 6: 4, 3: 1}[colour_type]
    bits = depth * per
    stride = (width * bits + 7) // 8 + 1
    cyan_at = set()
    for y in range(height):
        row = pixels[y * stride:(y + 1) * stride]
        if row[0] != 0:
            break  # a filtered row: the check below reports it
        for x in range(width):
            if colour_type == 3:
                index = row[1 + x * bits // 8] >> (8 - depth - x * bits % 8) & ((1 << depth) - 1)
                rgb = tuple(palette[index * 3:index * 3 + 3])
            else:
                rgb = tuple(row[1 + x * per:1 + x * per + 3])
            if rgb != (0, 0, 0):
                cyan_at.add((x // 8, y // 16, rgb))
    colours = {c for _, _, c in cyan_at}
    cells = {(x, y) for x, y, _ in cyan_at}
    name_cells = {(x, 0) for x, ch in enumerate("THE STARLIT COVE BBS") if ch != " "}
    phone_cells = {(x, 1) for x, ch in enumerate("   (723) 555-0117") if ch != " "}
    check("the name and number in cyan at their places", colours == {(0, 170, 170)} and cells == name_cells | phone_cells,
          f"{colours} {sorted(cells - name_cells - phone_cells)[:5]}")
except FileNotFoundError:
    print("skipped: ansilove")

# Telnet: Debian's telnet client in a pseudo-terminal against the program as inetd starts it.
import pyte


def telnet_session(term, columns, rows, key_after):
    port, start = serve_one([])
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM=term, LC_ALL="C.UTF-8")
        os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])
    import fcntl, termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    proc = start()
    screen = pyte.Screen(columns, rows)
    stream = pyte.ByteStream(screen)
    stream.select_other_charset("@")  # bytes as they are, read as code page 437 below
    got = b""
    deadline = time.time() + key_after
    while time.time() < deadline:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                got += os.read(fd, 65536)
            except OSError:
                break
    os.write(fd, b"q")
    deadline = time.time() + 5
    while time.time() < deadline:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
    ok = ended(proc, 5)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)
    return ok, got


ok, got = telnet_session("ansi-bbs", 80, 25, 3)
check("telnet: a key ends it and the connection closes", ok)
text = got.decode("cp437")
check("telnet: an ANSI-BBS caller gets code page 437 blocks", "\u2580" in text or "\u2584" in text or "\u2588" in text)
check("telnet: no 256 colours, no alternate screen", b"38;5" not in got and b"?1049" not in got)
screen = pyte.Screen(80, 25)
pyte.Stream(screen).feed(text.replace("\x1b[2J", "\x1b[2J\x1b[H"))
check("telnet: the exit screen shows the name and number",
      screen.display[0].startswith("THE STARLIT COVE BBS") and screen.display[1].startswith("   (723) 555-0117"),
      repr(screen.display[:2]))
check("telnet: the name in cyan", screen.buffer[0][0].fg == "cyan")
ok, got = telnet_session("xterm-256color", 100, 40, 3)
check("telnet: an xterm caller gets the usual drawing in UTF-8 (braille at 100x40)", ok and b"\xe2\xa0" in got and b"\xdf" not in got)

# Hostile telnet input: unended subnegotiation, option loops, an IAC flood, a 1 MB paste.
for name, payload in [
        ("an unended subnegotiation", b"\xff\xfa\x27" + b"x" * 100000),
        ("an option loop", b"\xff\xfd\x27\xff\xfe\x27" * 50000),
        ("an IAC flood", b"\xff\xf1" * 500000),
        ("a 1 MB paste", b"a" * (1 << 20))]:
    port, start = serve_one([])
    client = socket.create_connection(("127.0.0.1", port))
    proc = start()
    client.settimeout(5)
    started = time.time()
    sent, peak = 0, 0
    try:
        while sent < len(payload):
            r, w, _ = select.select([client], [client], [], 5)
            if r:
                if not client.recv(65536):
                    break
            if w:
                sent += client.send(payload[sent:sent + 65536])
            try:
                rss = int([l for l in open(f"/proc/{proc.pid}/status") if l.startswith("VmRSS")][0].split()[1])
                peak = max(peak, rss)
            except (OSError, IndexError):
                pass
            if time.time() - started > 20:
                break
        client.sendall(b"q")
    except OSError:
        pass
    finished = ended(proc, 10)
    client.close()
    check(f"telnet: {name} ends normally on a key, in bounded time and memory",
          finished and proc.returncode == 0 and peak < 200000, f"rc {proc.returncode} peak {peak} kB")

# Doors: DOOR32.SYS on standard input and output, with a socket handle; DOOR.SYS; ASCII.
def door(drop_name, drop_text, socket_handle=False):
    drop = os.path.join(folder, drop_name)
    if socket_handle:
        a, b = socket.socketpair()
        drop_text = drop_text.replace("{handle}", str(b.fileno()))
    with open(drop, "w") as f:
        f.write(drop_text)
    if socket_handle:
        proc = subprocess.Popen([program, "--door", drop], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, pass_fds=[b.fileno()], env=env)
        b.close()
        a.settimeout(0.2)
        got, deadline = b"", time.time() + 2
        while time.time() < deadline:
            try:
                got += a.recv(65536)
            except socket.timeout:
                pass
        a.sendall(b"q")
        deadline = time.time() + 5
        a.settimeout(0.5)
        while time.time() < deadline:
            try:
                c = a.recv(65536)
                if not c:
                    break
                got += c
            except socket.timeout:
                if proc.poll() is not None:
                    break
        ok = ended(proc, 5)
        a.close()
        return ok, got, proc
    proc = subprocess.Popen([program, "--door", drop], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env)
    time.sleep(2)
    try:
        proc.stdin.write(b"q")
        proc.stdin.flush()
    except OSError:
        pass
    try:
        out, _ = proc.communicate(timeout=10)
        return True, out, proc
    except subprocess.TimeoutExpired:
        proc.kill()
        out, _ = proc.communicate()
        return False, out, proc


door32 = "{type}\r\n{handle}\r\n115200\r\nA Board 1.0\r\n1\r\nA Caller\r\ncaller\r\n100\r\n60\r\n{emulation}\r\n1\r\n"
ok, out, proc = door("DOOR32.SYS", door32.format(type=0, handle=0, emulation=1))
check("door: DOOR32.SYS local, ANSI: blocks, then the exit screen", ok and proc.returncode == 0 and b"\xdf" in out + b"\xdc"
      and b"THE STARLIT COVE BBS" in out and b"\x1b[?25h" in out)
ok, out, proc = door("DOOR32.SYS", door32.format(type=0, handle=0, emulation=0))
check("door: ASCII emulation gives no ESC byte", ok and proc.returncode == 0 and b"\x1b" not in out
      and b"THE STARLIT COVE BBS\r\n   (723) 555-0117\r\n" in out, repr(out[:200]))
ok, out, proc = door("door32.sys", door32.format(type=2, handle=0, emulation=1).replace("\r\n0\r\n115200", "\r\n%d\r\n115200"))
check("door: a handle not a socket is refused", proc.returncode == 2)
ok, out, proc = door("DOOR32.SYS", "2\r\n{handle}\r\n115200\r\nB\r\n1\r\nN\r\nH\r\n1\r\n1\r\n1\r\n1\r\n", socket_handle=True)
check("door: DOOR32.SYS with the caller's socket", ok and proc.returncode == 0 and b"THE STARLIT COVE BBS" in out,
      f"rc {proc.returncode} {proc.stderr.read()[:200]!r}")
door_sys = "COM0:\r\n" + "x\r\n" * 18 + "NG\r\n24\r\n" + "x\r\n" * 10
ok, out, proc = door("DOOR.SYS", door_sys)
check("door: DOOR.SYS without graphics: plain text", ok and proc.returncode == 0 and b"\x1b" not in out and b"(723) 555-0117" in out)
sys.exit(1 if failures else 0)
