#!/usr/bin/env python3
"""The advert for a board's callers, end to end: one check a line of output, "ok: NAME" or
"FAILED: NAME", for tests/binary_callers_test.sh. Every process started here has a timeout and is
stopped by its own PID; sockets are on 127.0.0.1 at ports the kernel picked.

What a caller should see comes from tests/caller_screens.cpp (SCREENS), made without the telnet and
door paths: the golden frames as the ANSI drawing draws them, and the golden run's exit screen as
the program's text screen holds it."""
import fcntl, os, pty, select, signal, socket, struct, subprocess, sys, termios, time, zlib

program, screens, folder = sys.argv[1], sys.argv[2], sys.argv[3]
env = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm")
# inetd and a systemd socket start the program with no terminal and no TERM.
inetd_env = {k: v for k, v in env.items() if k != "TERM"}
seed = "1234.5"  # the golden run's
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


def reaped(pid, seconds):
    """The wait status of child `pid` once it ends, within `seconds`; else it is killed first."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    return os.waitpid(pid, 0)[1]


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
        proc = subprocess.Popen([program, "--telnet"] + args, stdin=conn, stdout=conn, stderr=subprocess.PIPE, env=inetd_env)
        conn.close()
        return proc
    return port, start


def telnet_data(raw):
    """What a telnet client shows of the bytes a server sent: the commands taken out, IAC IAC one 255."""
    out, i = bytearray(), 0
    while i < len(raw):
        if raw[i] != 255:
            out.append(raw[i])
            i += 1
            continue
        verb = raw[i + 1] if i + 1 < len(raw) else None
        if verb == 255:
            out.append(255)
            i += 2
        elif verb in (251, 252, 253, 254):
            i += 3
        elif verb == 250:
            end = raw.find(b"\xff\xf0", i)
            i = len(raw) if end < 0 else end + 2
        else:
            i += 2
    return bytes(out)


def read_png(path):
    """A PNG's size and its pixels as RGB tuples, row by row (any filter; palette or RGB(A), 8 bits or
    fewer a palette index), read with zlib alone."""
    raw = open(path, "rb").read()
    chunks, at = {}, 8
    while at < len(raw):
        n, kind = struct.unpack(">I4s", raw[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + raw[at + 8:at + 8 + n]
        at += 12 + n
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if interlace or colour_type not in (2, 3, 6) or (colour_type != 3 and depth != 8):
        raise ValueError(f"a PNG this reader does not read: type {colour_type}, depth {depth}, interlace {interlace}")
    channels = {2: 3, 3: 1, 6: 4}[colour_type]
    step = max(1, depth * channels // 8)
    stride = (width * depth * channels + 7) // 8
    data = zlib.decompress(chunks[b"IDAT"])
    palette = chunks.get(b"PLTE", b"")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = data[y * (stride + 1)]
        line = bytearray(data[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        row = []
        for x in range(width):
            if colour_type == 3:
                bit = x * depth
                index = line[bit // 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1)
                row.append(tuple(palette[index * 3:index * 3 + 3]))
            else:
                row.append(tuple(line[x * channels:x * channels + 3]))
        rows.append(row)
    return width, height, rows


# The 16 colours of the PC's text mode, as the VGA's default palette holds them in 8 bits.
pc_colours = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
              (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85),
              (255, 255, 255)]


def exit_cells(frame):
    """The golden run's exit screen after a key after `frame`: (columns, cursor row and column, 1-based,
    and the rows of (byte, foreground, background) cells)."""
    lines = subprocess.run([screens, "exit-cells", str(frame)], timeout=60, check=True, capture_output=True,
                           text=True).stdout.splitlines()
    columns, rows, cursor_row, cursor_column = map(int, lines[0].split())
    cells = [[tuple(int(v, 16) for v in cell.split(",")) for cell in line.split()] for line in lines[1:1 + rows]]
    return columns, (cursor_row, cursor_column), cells


font = [bytes.fromhex(line) for line in subprocess.run([screens, "font"], timeout=60, check=True, capture_output=True,
                                                        text=True).stdout.splitlines()]


# The .ANS: its SAUCE read back, and ansilove's picture of its last screen.
ans = os.path.join(folder, "advert.ans")
ans_frames = 700
subprocess.run([program, "--display", "none", "--record", ans, "--frames", str(ans_frames), "--fps", "0", "--seed", seed],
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

# ansilove's picture of the last screen, cell by cell against the exit screen the program's text
# screen holds. ansilove draws with a font of its own, which is not the display's pixel for pixel
# (whole glyphs differ: its T has no serifs, its zero a dot), so the cells are not compared with the
# display's font but read back by ansilove's own: a sheet of every printable character, drawn by
# ansilove with the recording's own SAUCE record, gives its glyphs, and each 8x16 cell of its
# picture of the .ANS must be the expected character's glyph in the expected colours, pixel for pixel.
png = os.path.join(folder, "advert.png")
subprocess.run(["ansilove", "-o", png, ans], timeout=60, check=True, stdout=subprocess.DEVNULL)
width, height, pixels = read_png(png)
sheet_codes = [c for c in range(32, 256) if c != 127]
sheet_text = b"\x1b[0m" + b"".join(bytes(sheet_codes[i:i + 32]) + b"\r\n" for i in range(0, len(sheet_codes), 32))
sheet_rows = (len(sheet_codes) + 31) // 32
sheet_sauce = sauce[:90] + struct.pack("<I", len(sheet_text)) + sauce[94:98] + struct.pack("<H", sheet_rows) + sauce[100:]
sheet = os.path.join(folder, "sheet.ans")
with open(sheet, "wb") as f:
    f.write(sheet_text + b"\x1a" + sheet_sauce)
subprocess.run(["ansilove", "-o", sheet + ".png", sheet], timeout=60, check=True, stdout=subprocess.DEVNULL)
_, _, sheet_pixels = read_png(sheet + ".png")
ansilove_font = {}  # each character's glyph as ansilove draws it: its 16 rows of bits
for k, code in enumerate(sheet_codes):
    x0, y0 = k % 32 * 8, k // 32 * 16
    ansilove_font[code] = bytes(sum(0x80 >> x for x in range(8) if sheet_pixels[y0 + y][x0 + x] != (0, 0, 0))
                                for y in range(16))
columns, _, expected = exit_cells(ans_frames)
last_row = max((r + 1 for r, row in enumerate(expected) if any(c[0] not in (0, 32, 255) for c in row)), default=0)
check("ansilove draws the exit screen's rows, 80 columns of 8x16 pixels", (width, height) == (640, 16 * last_row),
      f"{width}x{height} for {last_row} rows")
differs, unlike_display = [], set()
for row in range(min(height // 16, len(expected))):
    for column in range(min(width // 8, 80)):
        ch, fg, bg = expected[row][column] if column < columns else (32, 7, 0)
        ch = 32 if ch in (0, 255) else ch  # the blanks
        if ch not in ansilove_font:
            differs.append(f"row {row + 1} column {column + 1}: {ch:#x} is not on the sheet")
            continue
        glyph = ansilove_font[ch]
        want = [[pc_colours[fg] if glyph[y] & 0x80 >> x else pc_colours[bg] for x in range(8)] for y in range(16)]
        got = [pixels[row * 16 + y][column * 8:column * 8 + 8] for y in range(16)]
        if got != want:
            differs.append(f"row {row + 1} column {column + 1}: not {bytes([ch]).decode('cp437')!r} in {fg} on {bg}")
        if glyph != font[ch]:
            unlike_display.add(bytes([ch]).decode("cp437"))
check("ansilove's exit screen is the program's, cell for cell: each character and its colours", not differs,
      "; ".join(differs[:5]))
print(f"note: the exit screen's characters whose glyphs ansilove draws otherwise than the display's font: "
      f"{''.join(sorted(unlike_display)) or 'none'}")

# Telnet: Debian's telnet client in a pseudo-terminal against the program as inetd starts it.
import pyte

ansi_names = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
pc_of_ansi = [0, 4, 2, 6, 1, 5, 3, 7]


def pc_colour(name, bright, default):
    """A pyte colour as a PC colour, 0 to 15; anything but the eight names and the default as it is."""
    if name == "default":
        return default + (8 if bright and default < 8 else 0)
    if name not in ansi_names:
        return name
    return pc_of_ansi[ansi_names.index(name)] + (8 if bright else 0)


def shown(cell):
    """What a cell shows: a half block, a full block or a space as the colours of its two halves; any
    other character as itself in its colours."""
    fg, bg = pc_colour(cell.fg, cell.bold, 7), pc_colour(cell.bg, False, 0)
    halves = {" ": (bg, bg), "\u2580": (fg, bg), "\u2584": (bg, fg), "\u2588": (fg, fg)}.get(cell.data)
    if cell.reverse:
        return ("reversed", cell.data, fg, bg)
    return ("halves",) + halves if halves else ("text", cell.data, fg, bg)


def screen_of(data, columns, rows):
    """The pyte screen that `data`, code page 437 bytes, leaves."""
    screen = pyte.Screen(columns, rows)
    pyte.Stream(screen).feed(data.decode("cp437"))
    return screen


def cells_apart(got, want, columns, rows):
    """Where two screens show differently, as a few lines."""
    apart = []
    for y in range(rows):
        for x in range(columns):
            a, b = shown(got.buffer[y][x]), shown(want.buffer[y][x])
            if a != b:
                apart.append(f"{x + 1},{y + 1}: {a} where {b}")
    return apart


def golden_picture(frame, columns, rows):
    data = subprocess.run([screens, "picture", str(frame), str(columns), str(rows)], timeout=60, check=True,
                          capture_output=True).stdout
    return screen_of(data, columns, rows)


def exit_screen_apart(screen, frame):
    """Where a caller's screen differs from the golden exit screen (the text screen's cells in their
    places and colours, the rest blank; the cursor where the text screen has it)."""
    columns, cursor, cells = exit_cells(frame)
    apart = []
    for y in range(min(screen.lines, len(cells))):
        for x in range(screen.columns):
            ch, fg, bg = cells[y][x] if x < columns else (32, 7, 0)
            got = screen.buffer[y][x]
            text = " " if ch in (0, 255) else bytes([ch]).decode("cp437")
            want = (text, bg) if text == " " else (text, fg, bg)
            have = (got.data, pc_colour(got.bg, False, 0)) if text == " " else (got.data, pc_colour(got.fg, got.bold, 7),
                                                                                 pc_colour(got.bg, False, 0))
            if want != have:
                apart.append(f"{x + 1},{y + 1}: {have} where {want}")
    for y in range(len(cells), screen.lines):
        if screen.display[y].strip():
            apart.append(f"row {y + 1}: {screen.display[y].strip()!r} where nothing")
    if (screen.cursor.y + 1, screen.cursor.x + 1) != cursor:
        apart.append(f"the cursor at {screen.cursor.y + 1},{screen.cursor.x + 1} where {cursor[0]},{cursor[1]}")
    return apart


def pty_read(fd, seconds, until=None):
    """What a pseudo-terminal's program writes for up to `seconds`, or until it ends or `until()` says."""
    got, deadline = b"", time.time() + seconds
    while time.time() < deadline and not (until and until()):
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
    return got


def telnet_session(term, columns, rows, args, key_after=None):
    """Debian's telnet client in a pseudo-terminal of COLUMNS x ROWS with TERM=`term`, against the
    program served with `args`; a key after `key_after` seconds, else the run ends by itself. Returns
    whether the program ended within its time, its status and what the client wrote to its terminal."""
    port, start = serve_one(args)
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.environ.update(TERM=term, LC_ALL="C.UTF-8")
            os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    proc = start()
    if key_after is not None:
        got = pty_read(fd, key_after)
        os.write(fd, b"q")
        got += pty_read(fd, 5)
    else:
        got = pty_read(fd, 30)
    ok = ended(proc, 5)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    reaped(pid, 5)
    os.close(fd)
    return ok, proc.returncode, got


def until_closed(got):
    """What the client wrote before it said the connection closed."""
    at = got.find(b"Connection closed")
    return got if at < 0 else got[:at]


ok, status, got = telnet_session("ansi-bbs", 80, 25, [], key_after=3)
check("telnet: a key ends it and the connection closes", ok and status == 0, f"status {status}")
text = got.decode("cp437")
check("telnet: an ANSI-BBS caller gets code page 437 blocks", "\u2580" in text or "\u2584" in text or "\u2588" in text)
check("telnet: no 256 colours, no alternate screen", b"38;5" not in got and b"48;5" not in got and b"?1049" not in got)
screen = screen_of(until_closed(got), 80, 25)
check("telnet: the exit screen shows the name and number",
      screen.display[0].startswith("THE STARLIT COVE BBS") and screen.display[1].startswith("   (723) 555-0117"),
      repr(screen.display[:2]))
check("telnet: the name in cyan", screen.buffer[0][0].fg == "cyan")
ok, status, got = telnet_session("xterm-256color", 100, 40, [], key_after=3)
check("telnet: an xterm caller gets the usual drawing in UTF-8 (braille at 100x40)", ok and b"\xe2\xa0" in got and b"\xdf" not in got)

# The caller's screen, cell by cell: the last picture the caller saw, up to where the program lets
# its screen go, is the golden frame the run stopped at as the ANSI drawing draws it at the caller's
# size; then the exit screen is the golden text screen. The run is paced (70 frames a second): the
# link takes each frame before the next, so the last one drawn is the last of the run.
for term, columns, rows, frame in [("ansi-bbs", 80, 25, 201), ("syncterm", 100, 31, 15), ("pcansi", 80, 50, 400)]:
    ok, status, got = telnet_session(term, columns, rows, ["--seed", seed, "--frames", str(frame)])
    name = f"telnet: {term} at {columns}x{rows}"
    check(f"{name}: the run ends by itself after frame {frame}", ok and status == 0, f"status {status}")
    picture_end = got.rfind(b"\x1b[?25h")
    want = golden_picture(frame, columns, rows)
    apart = cells_apart(screen_of(got[:picture_end], columns, rows), want, columns, rows) if picture_end > 0 else ["no end"]
    check(f"{name}: the last picture is golden frame {frame}'s ANSI drawing, cell for cell", not apart,
          f"{len(apart)} cells apart: " + "; ".join(apart[:4]))
    apart = exit_screen_apart(screen_of(until_closed(got), columns, rows), frame)
    check(f"{name}: the exit screen is the golden text screen, cell for cell", not apart, "; ".join(apart[:4]))

# Hostile telnet input: unended subnegotiation, option loops, an IAC flood, a 1 MB paste.
for name, payload in [
        ("an unended subnegotiation", b"\xff\xfa\x27" + b"x" * 100000),
        ("an option loop", b"\xff\xfd\x27\xff\xfe\x27" * 50000),
        ("an IAC flood", b"\xff\xf1" * 500000),
        ("an AYT flood", b"\xff\xf6" * 500000),
        ("a 1 MB paste", b"a" * (1 << 20))]:
    port, start = serve_one([])
    client = socket.create_connection(("127.0.0.1", port))
    proc = start()
    client.settimeout(5)
    started = time.time()
    sent, peak, got = 0, 0, b""
    try:
        while sent < len(payload):
            r, w, _ = select.select([client], [client], [], 5)
            if r:
                chunk = client.recv(65536)
                if not chunk:
                    break
                got += chunk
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
        client.settimeout(0.5)
        while True:
            chunk = client.recv(65536)
            if not chunk:
                break
            got += chunk
    except OSError:
        pass
    finished = ended(proc, 10)
    seconds = time.time() - started
    client.close()
    check(f"telnet: {name} ends normally on a key, in bounded time and memory",
          finished and proc.returncode == 0 and peak < 200000, f"rc {proc.returncode} peak {peak} kB")
    if b"\xf6" in payload:
        answers = got.count(b"[Yes]")
        check(f"telnet: {name} is answered once a second at most", 1 <= answers <= seconds + 1,
              f"{answers} answers in {seconds:.1f} s")


def raw_caller(args, sends=(), signal_at=None, seconds=30, stop_reading_at=None):
    """The program served as inetd serves it to a caller of this script's own on a socket: it reads
    all it is sent, sends each of `sends` ((seconds, bytes)) at its time, and the program gets
    `signal_at` ((seconds, signal)) if given. Returns the program's status and the bytes sent to the
    caller, the telnet commands taken out."""
    port, start = serve_one(args)
    client = socket.create_connection(("127.0.0.1", port))
    proc = start()
    client.settimeout(0.05)
    started, got, waiting = time.time(), b"", sorted(sends)
    while time.time() - started < seconds:
        now = time.time() - started
        while waiting and waiting[0][0] <= now:
            client.sendall(waiting.pop(0)[1])
        if signal_at and signal_at[0] <= now:
            proc.send_signal(signal_at[1])
            signal_at = None
        try:
            chunk = client.recv(65536)
            if not chunk:
                break
            got += chunk
        except socket.timeout:
            pass
    finished = ended(proc, 10)
    client.close()
    return proc.returncode if finished else "still running", telnet_data(got)


# AYT ("Are You There"): "[Yes]" at the bottom left for a second, then the picture drawn whole:
# the last picture is still the golden frame, cell for cell.
status, got = raw_caller(["--seed", seed, "--frames", "201"], sends=[(1.6, b"\xff\xf6")])
answer = got.find(b"\x1b[25;1H\x1b[0m[Yes]")
check("telnet: AYT is answered with [Yes] at the bottom left", status == 0 and answer > 0 and got.count(b"[Yes]") == 1,
      f"status {status}, {got.count(b'[Yes]')} answers")
check("telnet: the answer is cleared again", got.find(b"\x1b[25;1H\x1b[0;40m     \x1b[0m", answer) > answer)
picture_end = got.rfind(b"\x1b[?25h")
apart = cells_apart(screen_of(got[:picture_end], 80, 25), golden_picture(201, 80, 25), 80, 25)
check("telnet: after the answer the last picture is golden frame 201's, cell for cell", not apart,
      f"{len(apart)} cells apart: " + "; ".join(apart[:4]))

# A signal that ends the program: what the caller got last puts the screen back (the colours reset,
# the cursor shown). An ending signal asks the advert to end as a key does (the exit screen
# follows); any other ends the program at once, with the signal's own status.
for sig, at_once in [(signal.SIGTERM, False), (signal.SIGHUP, False), (signal.SIGUSR1, True), (signal.SIGALRM, True)]:
    status, got = raw_caller([], signal_at=(2.0, sig), seconds=8)
    hidden, shown_again = got.rfind(b"\x1b[?25l"), got.rfind(b"\x1b[0m\x1b[?25h")
    name = f"telnet: {sig.name}"
    check(f"{name} ends it with the caller's cursor shown and colours reset", 0 <= hidden < shown_again,
          repr(got[-80:]))
    if at_once:
        check(f"{name} ends it at once, as the signal does", status == -sig and got.endswith(b"\x1b[0m\x1b[?25h"),
              f"status {status}, ends {got[-40:]!r}")
    else:
        check(f"{name} ends it as a key does: the exit screen after", status == 0 and
              got.find(b"THE STARLIT COVE BBS", shown_again) > shown_again, f"status {status}")


# Doors: DOOR32.SYS on standard input and output, with a socket handle; DOOR.SYS; ASCII.
def door(drop_name, drop_text, socket_handle=False, sends=((2, b"q"),), signal_at=None):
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
        a.settimeout(0.1)
        got, started, waiting = b"", time.time(), sorted(sends)
        while time.time() - started < 15:
            while waiting and waiting[0][0] <= time.time() - started:
                a.sendall(waiting.pop(0)[1])
            try:
                c = a.recv(65536)
                if not c:
                    break
                got += c
            except socket.timeout:
                if proc.poll() is not None and not waiting:
                    break
        ok = ended(proc, 5)
        a.close()
        return ok, got, proc
    proc = subprocess.Popen([program, "--door", drop], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env)
    started = time.time()
    for at, data in sorted(sends):
        time.sleep(max(0, at - (time.time() - started)))
        try:
            proc.stdin.write(data)
            proc.stdin.flush()
        except OSError:
            pass
    if signal_at:
        time.sleep(max(0, signal_at[0] - (time.time() - started)))
        proc.send_signal(signal_at[1])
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
ok, out, proc = door("DOOR32.SYS", "2\r\n{handle}\r\n115200\r\nB\r\n1\r\nN\r\nH\r\n1\r\n1\r\n0\r\n1\r\n", socket_handle=True,
                     sends=((1, b"\xff\xf6"), (2.5, b"q")))
check("door: an ASCII caller's AYT on the board's telnet socket is answered with a line of its own",
      ok and proc.returncode == 0 and b"\x1b" not in out and out.count(b"[Yes]\r\n") == 1, repr(out[:200]))
door_sys = "COM0:\r\n" + "x\r\n" * 18 + "NG\r\n24\r\n" + "x\r\n" * 10
ok, out, proc = door("DOOR.SYS", door_sys)
check("door: DOOR.SYS without graphics: plain text", ok and proc.returncode == 0 and b"\x1b" not in out and b"(723) 555-0117" in out)
# A signal that ends a door at once still gives the caller back its cursor and colours; in plain
# ASCII nothing but text.
ok, out, proc = door("DOOR32.SYS", door32.format(type=0, handle=0, emulation=1), sends=(), signal_at=(2, signal.SIGUSR1))
check("door: SIGUSR1 ends it at once with the caller's cursor shown and colours reset",
      proc.returncode == -signal.SIGUSR1 and out.endswith(b"\x1b[0m\x1b[?25h"), f"status {proc.returncode} {out[-40:]!r}")
ok, out, proc = door("DOOR32.SYS", door32.format(type=0, handle=0, emulation=0), sends=(), signal_at=(2, signal.SIGUSR1))
check("door: SIGUSR1 ends a plain ASCII door with no ESC byte", proc.returncode == -signal.SIGUSR1 and b"\x1b" not in out,
      f"status {proc.returncode}")
# A door whose board hands it a pseudo-terminal: its mode is taken raw and put back by the signal's
# clean-ups too.
drop = os.path.join(folder, "DOOR32.SYS")
with open(drop, "w") as f:
    f.write(door32.format(type=0, handle=0, emulation=1))
pid, fd = pty.fork()
if pid == 0:
    try:
        os.execve(program, [program, "--door", drop], env)
    finally:
        os._exit(127)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
before = termios.tcgetattr(fd)
got = pty_read(fd, 2)
raw_meanwhile = not termios.tcgetattr(fd)[3] & termios.ECHO
os.kill(pid, signal.SIGUSR1)
got += pty_read(fd, 5)
wait_status = reaped(pid, 10)
after = termios.tcgetattr(fd)
os.close(fd)
check("door in a pseudo-terminal: SIGUSR1 ends it with the cursor shown and the terminal's mode as it was",
      raw_meanwhile and os.WIFSIGNALED(wait_status) and got.rstrip(b"\r\n").endswith(b"\x1b[0m\x1b[?25h") and after == before,
      f"raw {raw_meanwhile}, ends {got[-40:]!r}, mode kept {after == before}")
sys.exit(1 if failures else 0)
