#!/usr/bin/env python3
"""A terminal for trying the advert as a real terminal would run it, without one: the program in a
pseudo-terminal of a given size (in cells and pixels), the start-up query answered as a chosen
terminal would answer it (late, over a slow link, if asked), keys typed, reading stopped (a
stalled link), signals sent, the terminal hung up (its window closed), the program in a session of
its own (the terminal not its controlling one); everything the program wrote kept in a file. Prints
one line of figures: how it ended, wall and CPU time (cpu: with this script's own children;
program_cpu: the program's alone), what it left unread for the shell, whether
it left the terminal's mode and its descriptor's flags as it found them, and the most memory it
held (its peak resident set, VmHWM, in MB).

  fake-terminal.py [options] -- PROGRAM ARGS...
"""
import argparse
import fcntl
import os
import pty
import re
import resource
import select
import signal
import struct
import sys
import termios
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--size", default="80x24", help="COLUMNSxROWS")
    p.add_argument("--cell", default="0x0", help="a cell in pixels, WIDTHxHEIGHT (0x0: not said)")
    p.add_argument("--pixels", default=None, help="the whole window in pixels, WIDTHxHEIGHT as the terminal says it "
                   "(each at most 65535), instead of --cell")
    p.add_argument("--attributes", default="\x1b[?62;22c", help="the answer to DA1 ('' for none)")
    p.add_argument("--kitty", action="store_true", help="answer the kitty graphics query with OK")
    p.add_argument("--answer-delay", type=float, default=0.0, help="seconds before the answers arrive")
    p.add_argument("--key", default="q", help="the key typed")
    p.add_argument("--key-after", type=float, default=None, help="seconds before the key")
    p.add_argument("--stall-after", type=float, default=None, help="seconds before reading stops")
    p.add_argument("--read-rate", type=float, default=None, help="bytes a second read at most (a slow link)")
    p.add_argument("--signal", default=None, help="a signal to send, by name (TERM, USR1, ...)")
    p.add_argument("--signal-after", type=float, default=1.0)
    p.add_argument("--hang-up-after", type=float, default=None, help="seconds before the terminal hangs up")
    p.add_argument("--not-controlling", action="store_true", help="the program in a session of its own")
    p.add_argument("--timeout", type=float, default=20.0)
    p.add_argument("--capture", default=None, help="a file for everything the program wrote")
    p.add_argument("program", nargs="+")
    a = p.parse_args()
    columns, rows = map(int, a.size.split("x"))
    cell_w, cell_h = map(int, a.cell.split("x"))
    pixels_w, pixels_h = map(int, a.pixels.split("x")) if a.pixels else (columns * cell_w, rows * cell_h)

    # The child: the program, then a look at what it left in the terminal's input for the shell.
    leftover = ("import os,fcntl,select,termios,tty; m = termios.tcgetattr(0)[3] & (termios.ICANON | termios.ECHO); "
                "b = fcntl.fcntl(1, fcntl.F_GETFL) & os.O_NONBLOCK; tty.setraw(0, termios.TCSANOW); "
                "r = select.select([0], [], [], 0.3)[0]; "
                "os.write(1, b'\\nLEFT[' + (os.read(0, 200) if r else b'') + b']MODE[%s]\\n' % (b'cooked' if m == "
                "termios.ICANON | termios.ECHO and not b else b'raw' if not b else b'non-blocking') + b'PROGRAM_CPU[' + "
                "os.environ.get('PROGRAM_CPU', '').encode() + b']\\n')")
    pid, master = pty.fork()
    if pid == 0:
        os.environ.pop("TMUX", None)
        os.environ.pop("STY", None)
        os.environ["TERM"] = "xterm-256color"
        child = os.fork()
        if child == 0:
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # as a shell starts a program
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)  # (Python ignores both)
            if a.not_controlling:
                os.setsid()
            os.execvp(a.program[0], a.program)
        signal.signal(signal.SIGHUP, signal.SIG_IGN)  # to tell how the program ended after a hang-up
        _, status = os.waitpid(child, 0)
        used = resource.getrusage(resource.RUSAGE_CHILDREN)  # the program's alone, before the look
        os.environ["PROGRAM_CPU"] = "%.4f" % (used.ru_utime + used.ru_stime)
        os.system(sys.executable + ' -c "' + leftover + '"')
        code = os.waitstatus_to_exitcode(status)
        os._exit(code if code >= 0 else 128 - code)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, pixels_w, pixels_h))

    start = time.monotonic()
    out = bytearray()
    answered_at = None
    key_sent = stalled = stall_begun = signalled = hung_up = False
    program_pid = None
    ended_at = None
    while True:
        now = time.monotonic() - start
        if now > a.timeout:
            program_pid = program_pid or child_of(pid)
            if program_pid:
                os.kill(program_pid, signal.SIGKILL)
            os.kill(pid, signal.SIGKILL)
            print("timeout")
            return 1
        if answered_at is None and b"\x1b[c" in out:
            answered_at = now + a.answer_delay
        if answered_at is not None and answered_at >= 0 and now >= answered_at:
            answer = (b"\x1b_Gi=31;OK\x1b\\" if a.kitty else b"") + a.attributes.encode()
            os.write(master, answer)
            answered_at = -1.0
        if a.key_after is not None and key_sent is False and now >= a.key_after:
            os.write(master, a.key.encode())
            key_sent = now
        if a.stall_after is not None and not stall_begun and now >= a.stall_after:
            stalled = stall_begun = True
        if a.signal and not signalled and now >= a.signal_after:
            program_pid = program_pid or child_of(pid)
            if program_pid:
                os.kill(program_pid, getattr(signal, "SIG" + a.signal))
                signalled = now
        if a.hang_up_after is not None and not hung_up and now >= a.hang_up_after:
            program_pid = program_pid or child_of(pid)
            os.close(master)
            hung_up = now
        if hung_up is not False:
            # Nothing to read any more: only watch for the program's end.
            if ended_at is None and program_pid and not os.path.exists("/proc/%d" % program_pid):
                ended_at = now
            done, status = os.waitpid(pid, os.WNOHANG)
            if done == pid:
                break
            time.sleep(0.005)
            continue
        if stalled and not b"LEFT[" in out:
            # Nothing read: the program's writes fill the terminal's buffer. Only watch for its end.
            if ended_at is None and program_pid and not os.path.exists("/proc/%d" % program_pid):
                ended_at = now
            if ended_at is not None or (program_pid is None and child_of(pid) is None and now > 1):
                stalled = False  # read again, so that the end can be seen
            time.sleep(0.005)
            program_pid = program_pid or child_of(pid)
            continue
        program_pid = program_pid or child_of(pid)
        r, _, _ = select.select([master], [], [], 0.01)
        allowed = 65536
        if a.read_rate is not None and not b"LEFT[" in out and ended_at is None:
            allowed = int(a.read_rate * now) - len(out)
            if allowed <= 0:
                time.sleep(0.01)
                r = []
        if r:
            try:
                data = os.read(master, allowed)
            except OSError:
                break
            if not data:
                break
            out += data
        if ended_at is None and program_pid and not os.path.exists("/proc/%d" % program_pid):
            ended_at = time.monotonic() - start
    if hung_up is False:
        _, status = os.waitpid(pid, 0)
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall = (ended_at if ended_at is not None else time.monotonic() - start)
    if a.capture:
        with open(a.capture, "wb") as f:
            f.write(out.split(b"\r\nLEFT[")[0].split(b"\nLEFT[")[0])
    found = re.search(rb"\nLEFT\[(.*)\]MODE\[(.*?)\]\r?\n", bytes(out), re.S)
    left = found.group(1) if found else b"?"
    mode = found.group(2).decode() if found else "?"
    program = re.search(rb"PROGRAM_CPU\[([0-9.]+)\]", bytes(out))
    program_cpu = float(program.group(1)) if program else -1.0
    after_signal = "%.3f" % (wall - signalled) if signalled else "-"
    # How long after the key the program ended: negative when it ended before the key came.
    after_key = "%.3f" % (wall - key_sent) if key_sent is not False else "-"
    after_hang_up = "%.3f" % (wall - hung_up) if hung_up is not False else "-"
    # The largest peak of the processes waited for, the program's (the others are this script's).
    peak_mb = usage.ru_maxrss / 1024
    print("status=%d wall=%.2f cpu=%.2f cpu_share=%.2f after_signal=%s left=%r bytes=%d mode=%s after_hang_up=%s "
          "after_key=%s peak_mb=%.0f program_cpu=%.3f" % (
        os.waitstatus_to_exitcode(status), wall, usage.ru_utime + usage.ru_stime,
        (usage.ru_utime + usage.ru_stime) / max(wall, 1e-9), after_signal, left, len(out), mode, after_hang_up,
        after_key, peak_mb, program_cpu))
    return 0


def child_of(pid):
    """The program: the first child of the pseudo-terminal's process."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            kids = f.read().split()
        return int(kids[0]) if kids else None
    except OSError:
        return None


if __name__ == "__main__":
    sys.exit(main())
