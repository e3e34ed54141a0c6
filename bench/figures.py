#!/usr/bin/env python3
"""Measures everything the documents quote and writes it into one page (make figures:
docs/FIGURES.md). Nothing in that page is typed by hand: each table is what one of the
measurements below printed, on the machine the page names, on the day it names.

  bench/figures.py BUILD_DIR OUTPUT.md [--no-web]
  bench/figures.py BUILD_DIR OUTPUT.md --only window

With --only window only the window's section is measured (which needs starlit-advert alone), and
put in place of that section in OUTPUT.md as it is, with a line naming when and at which commit
it was measured; the rest of the page stays as it was.

BUILD_DIR is a `cmake --preset bench` build (starlit-advert, bench/starlit-bench and
bench/starlit-video-frames in it). The measurements:
  - bench/starlit-bench (Google Benchmark, its JSON output): the frame, the terminal's drawings,
    the GIF and video recorders;
  - the recordings' sizes: ten seconds of the advert in every format at every size;
  - the program in a pseudo-terminal (tools/fake-terminal.py): its share of a core for each
    drawing, and the images a second a 1 Mbit/s link takes;
  - the program in a window under an Xvfb of its own and under a headless sway of its own: its
    share of a core under each; the screensaver on the root window at three screen sizes,
    through shared memory and without it;
  - chafa, as a peer, drawing the same frames in the terminal;
  - bench/video_bench.sh: the video recordings against the ffmpeg command-line tool, and start-up
    (hyperfine);
  - bench/web_bench.sh: the web page in headless Chromium (skipped with --no-web).
A tool that is missing leaves its table out, with a line saying so.
"""
import datetime
import json
import gzip
import os
import platform
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEED = "1234.5"
TEN_SECONDS = 700  # frames at 70 a second


def run(command, **kw):
    return subprocess.run(command, check=True, **kw)


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    try:
        commit = subprocess.run(["git", "-C", SOURCE, "rev-parse", "--short", "HEAD"], capture_output=True,
                                text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        commit = "unknown"
    return model, os.cpu_count(), datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"), commit


# --- Google Benchmark -------------------------------------------------------------------------------

def google_benchmark(build, tmp):
    out = os.path.join(tmp, "bench.json")
    run([os.path.join(build, "bench", "starlit-bench"), "--benchmark_out=" + out, "--benchmark_out_format=json",
         "--benchmark_repetitions=3"], stdout=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
    return medians


def in_ms(b, key):
    """A time of the benchmark's in milliseconds."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b[key] * scale


def frame_table(m):
    rows = [("BM_Frame", "a whole frame (mostly after the last message)"),
            ("BM_FrameWithMessage", "a frame with a message on the ticker"),
            ("BM_StarPass", "a frame's star pass: 75 stars, each erased and drawn"),
            ("BM_WordMark", "a frame's word mark: 69 primitives"),
            ("BM_LongLine", "one long clipped line")]
    lines = ["| benchmark | what | CPU µs (median of 3) |", "|---|---|---|"]
    for name, what in rows:
        if name in m:
            lines.append("| `%s` | %s | %.2f |" % (name, what, in_ms(m[name], "cpu_time") * 1000))
    return lines


TERMINAL_SIZES = ["80/24", "120/40", "160/50", "320/100"]
DRAWINGS = [("BM_TerminalBlocks", "half blocks"), ("BM_TerminalBraille", "braille"), ("BM_TerminalKitty", "kitty"),
            ("BM_TerminalSixel", "sixel, whole images"),
            ("BM_TerminalSixelStacked", "sixel in xterm and foot: the changed pixels over the last image")]


def terminal(m, name, size):
    """A terminal benchmark's median at `size` cells ("160/50"), by its name's start."""
    for key, b in m.items():
        if key.startswith("%s/%s/" % (name, size)):
            return b
    return None


def terminal_tables(m):
    lines = ["| drawing | " + " | ".join(s.replace("/", "x") for s in TERMINAL_SIZES) + " | CPU ms a frame at 160x50 |",
             "|---|" + "---|" * len(TERMINAL_SIZES) + "---|"]
    for name, what in DRAWINGS:
        cells = []
        for size in TERMINAL_SIZES:
            b = terminal(m, name, size)
            cells.append("%.1f" % b["KB_per_s"] if b else "")
        b = terminal(m, name, "160/50")
        cpu = "%.2f" % (b["s_per_frame"] * 1000) if b else ""
        lines.append("| %s | %s | %s |" % (what, " | ".join(cells), cpu))
    lines += ["", "In 256 colours (no `COLORTERM=truecolor`), at 160x50 cells:", "",
              "| drawing | KB a second | CPU ms a frame |", "|---|---|---|"]
    for name, what in [("BM_TerminalBlocks256", "half blocks"), ("BM_TerminalBraille256", "braille")]:
        b = terminal(m, name, "160/50")
        if b:
            lines.append("| %s | %.1f | %.2f |" % (what, b["KB_per_s"], b["s_per_frame"] * 1000))
    kitty = terminal(m, "BM_TerminalKitty", "160/50")
    if kitty:
        lines += ["", "A kitty image (160x50 cells, 960x720 pixels) is %.2f KB on average." % (kitty["KB_per_s"] / 70)]
    return lines


def gif_tables(m):
    lines = ["| size | ms a frame (wall, median of 3) | recorded | plain GIF of whole frames | `gifsicle -O3` of the plain GIF |",
             "|---|---|---|---|---|"]
    for arg, size in [("2", "640x480 (the default)"), ("0", "320x200 (`--record-exact`)")]:
        b = m.get("BM_RecordGif/scale:%s/iterations:3/real_time" % arg)
        if not b:
            continue
        o3 = b["bytes_gifsicle_O3"]
        lines.append("| %s | %.3f | %d KB | %d KB | %s |" % (
            size, b["per_frame"] * 1000, b["bytes_recorded"] / 1000, b["bytes_plain_full_frames"] / 1000,
            "%d KB" % (o3 / 1000) if o3 else "(gifsicle not installed)"))
    lines += ["", "The LZW coding alone, of the same 640x480 images:", "",
              "| coder | ms an image | bytes |", "|---|---|---|"]
    for name, what in [("BM_LzwOwn", "the recorder's own"), ("BM_LzwGiflib", "giflib's (EGifPutLine)")]:
        b = m.get(name + "/iterations:3/real_time")
        if b:
            lines.append("| %s | %.3f | %d |" % (what, b["per_image"] * 1000, b["bytes"]))
    return lines


def video_recorder_table(m):
    lines = ["| recording (960x720, 140 frames) | ms a frame (wall) | size of two seconds |", "|---|---|---|"]
    for name, what in [("mp4", "MP4: x264 medium, CRF 18"), ("webm", "WebM: VP9 good mode, cpu-used 4, CRF 28"),
                       ("webm_live", "WebM beside a live display: VP9 real-time mode, speed 6, CRF 28")]:
        b = m.get("BM_RecordVideo/%s/iterations:1/real_time" % name)
        if b:
            lines.append("| %s (`BM_RecordVideo/%s`) | %.2f | %d KB |" % (what, name, b["per_frame"] * 1000,
                                                                        b["bytes_recorded"] / 1000))
    return lines


def all_benchmarks_table(m):
    lines = ["| benchmark | real time | CPU time | counters |", "|---|---|---|---|"]
    for name, b in m.items():
        counters = ", ".join("%s %.4g" % (k, v) for k, v in b.items()
                             if isinstance(v, (int, float)) and k not in (
                                 "family_index", "per_family_instance_index", "repetitions", "repetition_index",
                                 "threads", "iterations", "real_time", "cpu_time") and not isinstance(v, bool))
        lines.append("| `%s` | %.4g %s | %.4g %s | %s |" % (name, b["real_time"], b["time_unit"], b["cpu_time"],
                                                          b["time_unit"], counters))
    return lines


# --- Recordings' sizes ------------------------------------------------------------------------------

def recording_sizes(advert, tmp):
    sizes = [("--record-exact", ["--record-exact"], "320x200"), ("--record-scale 1", ["--record-scale", "1"], "320x240"),
             ("--record-scale 2", ["--record-scale", "2"], "640x480"),
             ("--record-scale 3", ["--record-scale", "3"], "960x720"),
             ("--record-scale 4", ["--record-scale", "4"], "1280x960")]
    defaults = {"gif": "--record-scale 2", "mp4": "--record-scale 3", "webm": "--record-scale 3"}
    lines = ["| size | GIF | MP4 | WebM |", "|---|---|---|---|"]
    for label, options, pixels in sizes:
        cells = []
        for ext in ["gif", "mp4", "webm"]:
            path = os.path.join(tmp, "sizes." + ext)
            run([advert, "--display", "none", "--fps", "0", "--seed", SEED, "--frames", str(TEN_SECONDS),
                 "--record", path] + options, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cells.append("%d KB%s" % (os.path.getsize(path) / 1000, " (default)" if defaults[ext] == label else ""))
            os.remove(path)
        lines.append("| `%s` (%s) | %s |" % (label, pixels, " | ".join(cells)))
    return lines


# --- The program in a pseudo-terminal ---------------------------------------------------------------

def fake_terminal(advert, tmp, size, cell, graphics, answers, frames, read_rate=None):
    """One run in tools/fake-terminal.py: its figures, and the images the program sent."""
    capture = os.path.join(tmp, "capture")
    command = [sys.executable, os.path.join(SOURCE, "tools", "fake-terminal.py"), "--size", size, "--cell", cell,
               "--timeout", "60", "--capture", capture] + answers
    if read_rate:
        command += ["--read-rate", str(read_rate)]
    command += ["--", advert, "--display", "terminal", "--terminal-graphics", graphics, "--seed", SEED,
                "--frames", str(frames)]
    env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor", LC_ALL="C.UTF-8")
    for name in ("TMUX", "STY", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    line = run(command, capture_output=True, text=True, env=env, timeout=120).stdout.strip().splitlines()[-1]
    figures = dict(re.findall(r"(\w+)=(\S+)", line))
    with open(capture, "rb") as f:
        out = f.read()
    os.remove(capture)
    figures["kitty_images"] = out.count(b"\x1b_Ga=T")
    figures["sixel_images"] = len(re.findall(rb"\x1bP[0-9;]*q", out))
    return figures


XTERM = ["--attributes", "\x1bP>|XTerm(379)\x1b\\\x1b[?62;4;22c"]
SIXEL = ["--attributes", "\x1b[?62;4;22c"]
KITTY = ["--kitty"]


def terminal_cpu(advert, tmp):
    seconds = 5
    frames = 70 * seconds
    runs = [("sixel, whole images", "auto", SIXEL), ("sixel in xterm (answering as xterm 379)", "auto", XTERM),
            ("kitty", "auto", KITTY), ("braille", "braille", []), ("half blocks", "blocks", [])]
    lines = ["| drawing | share of a core, 160x50 cells | share of a core, 320x100 cells |", "|---|---|---|"]
    for what, graphics, answers in runs:
        cells = []
        for size in ["160x50", "320x100"]:
            f = fake_terminal(advert, tmp, size, "16x32", graphics, answers, frames)
            cells.append("%.0f%%" % (float(f["cpu_share"]) * 100))
        lines.append("| %s | %s |" % (what, " | ".join(cells)))
    link = ["", "Read at 125,000 bytes a second (a 1 Mbit/s link, `--read-rate 125000`), 160x50 cells of 8x16 "
            "pixels, %d s (in xterm a frame may go out as two sixel images, the second a cell row lower):" % seconds, "",
            "| drawing | images a second shown |", "|---|---|"]
    for what, answers, key in [("kitty", KITTY, "kitty_images"), ("sixel, whole images", SIXEL, "sixel_images"),
                               ("sixel in xterm (answering as xterm 379)", XTERM, "sixel_images")]:
        f = fake_terminal(advert, tmp, "160x50", "8x16", "auto", answers, frames, read_rate=125000)
        link.append("| %s | %.0f |" % (what, f[key] / float(f["wall"])))
    return lines + link


def paced_benchmark(build, sixel):
    """One run of BM_TerminalPaced (braille, or sixel whole images): its drawing thread's CPU in s."""
    out = run([os.path.join(build, "bench", "starlit-bench"), "--benchmark_filter=^BM_TerminalPaced/sixel:%d/" % sixel,
               "--benchmark_format=json"], capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"][0]["cpu_ms"] / 1000


def paced_against_benchmark(build, advert, tmp, m):
    """The program's own CPU in a paced run (70 frames a second, 10 s, 160x50 cells of 8x16) against
    what the in-process benchmarks give the same frames. The paced run's start-up (the CPU of a
    --frames 1 run, the same start) is taken off, as the benchmarks have none. Two benchmarks: the
    drawing paced as the run paces it, with its one write a frame into a pseudo-terminal
    (BM_TerminalPaced: what a paced loop costs on this machine, its wake-ups and cold caches
    included), run by turns with the paced runs so that both meet the machine as busy; and the
    drawing in a loop that never sleeps (BM_Terminal*, a frame's CPU x 700). The advert's own
    frame (BM_FrameWithMessage) is added to both. Medians of three."""
    frames = TEN_SECONDS
    frame = m.get("BM_FrameWithMessage")
    frame_s = in_ms(frame, "cpu_time") / 1000 if frame else 0
    lines = ["| drawing | paced run, program's CPU | its start-up | the drawing paced, one write a frame | ratio | "
             "the drawing unpaced, CPU a frame x %d | ratio |" % frames, "|---|---|---|---|---|---|---|"]
    for what, graphics, answers, name, sixel in [("braille", "braille", [], "BM_TerminalBraille", 0),
                                                 ("sixel, whole images", "auto", SIXEL, "BM_TerminalSixel", 1)]:
        b = terminal(m, name, "160/50")
        runs, paced = [], []
        for _ in range(3):
            paced.append(paced_benchmark(build, sixel))
            runs.append(fake_terminal(advert, tmp, "160x50", "8x16", graphics, answers, frames))
        start = fake_terminal(advert, tmp, "160x50", "8x16", graphics, answers, 1)
        if not b or any("program_cpu" not in f for f in runs + [start]):
            continue
        ran = sorted(float(f["program_cpu"]) for f in runs)[1]
        started = float(start["program_cpu"])
        own = ran - started
        paced_bench = sorted(paced)[1] + frame_s * frames
        hot = (b["s_per_frame"] + frame_s) * frames
        lines.append("| %s | %.0f ms | %.0f ms | %.0f ms | %.2f | %.0f ms | %.2f |" % (
            what, ran * 1000, started * 1000, paced_bench * 1000, own / paced_bench, hot * 1000, own / hot))
    return lines


# --- The window under Xvfb --------------------------------------------------------------------------

class OwnServer:
    """A display server this script started (.server, a Popen), stopped by its PID when left."""

    def __enter__(self):
        return self

    def __exit__(self, *_):
        stop(self.server)


def stop(server):
    """Ends a server this script started: asked first, then killed."""
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


class Xvfb(OwnServer):
    """An Xvfb of its own, its display in .env; .env is None when it did not start. -noreset, as
    the tests start theirs (tests/lib.sh): when its last client leaves (the program's check that
    the display answers), Xvfb would start afresh, and on a busy machine the program's own
    connection, made meanwhile, was seen refused."""

    def __init__(self, size, *extra):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten", "tcp",
                                        "-noreset"] + list(extra), pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.number = number.decode().strip() if number.endswith(b"\n") else None
        self.env = None
        if self.number is not None:
            self.env = dict(os.environ, DISPLAY=":%s" % self.number, SDL_VIDEODRIVER="x11")
            self.env.pop("WAYLAND_DISPLAY", None)


def cpu_share(command, env, timeout=60):
    """The user plus system time of a run of `command` over its wall time."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) / wall


class Sway(OwnServer):
    """A headless sway of its own (software rendering, no input devices), its socket in .env; .env is
    None when it did not start. Run as nobody when this is root, as a desktop's compositor runs as
    its user. The window floats at the size it asks for, as on a desktop, not tiled to the output."""

    def __init__(self, size):
        # A folder of its own that nobody can enter (the one figures.py works in is the caller's alone).
        self.folder = tempfile.mkdtemp(prefix="starlit-figures-sway-")
        os.chmod(self.folder, 0o755)
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %s position 0 0 scale 1\ndefault_border none\n"
                    "default_floating_border none\nfor_window [title=\"^The Starlit Cove BBS$\"] floating enable\n" % size)
        os.chmod(config, 0o644)
        as_user = []
        if os.getuid() == 0:
            import pwd
            nobody = pwd.getpwnam("nobody")
            os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
            as_user = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"]
        env = {"PATH": "/usr/bin:/bin", "HOME": runtime, "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.server = subprocess.Popen(as_user + ["sway", "-c", config], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        self.env = None
        for _ in range(100):
            names = os.listdir(runtime)
            sockets = [n for n in names if re.fullmatch(r"wayland-[0-9]+", n)]
            if sockets and any(n.startswith("sway-ipc") for n in names):
                self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=sockets[0])
                for name in ("DISPLAY", "SDL_VIDEODRIVER"):
                    self.env.pop(name, None)
                break
            if self.server.poll() is not None:
                break
            time.sleep(0.1)

    def __exit__(self, *_):
        stop(self.server)
        shutil.rmtree(self.folder, ignore_errors=True)


def window_cpu(advert, runs=3):
    """The window, 960x720, under an Xvfb and under a headless sway: the median of three runs under
    each, and the one over the other."""
    frames = 700
    command = [advert, "--display", "window", "--seed", SEED, "--frames", str(frames)]
    shares = {}
    notes = []
    for key, name, tool, server in (("x", "X", "Xvfb", Xvfb), ("wayland", "Wayland", "sway", Sway)):
        if not shutil.which(tool):
            notes.append("(%s is not installed: %s not measured.)" % (tool, name))
            continue
        with server("1280x1024") as s:
            if s.env is None:
                notes.append("(%s did not start: %s not measured.)" % (tool, name))
            else:
                shares[key] = sorted(cpu_share(command, s.env) for _ in range(runs))[runs // 2]
    lines = []
    if shares:
        lines += ["In a window (960x720), %d frames at 70 a second, user plus system time of the program over wall" % frames,
                  "time, the median of %d runs:" % runs, "", "| display | share of a core |", "|---|---|"]
    if "x" in shares:
        lines.append("| X11 (Xvfb, through shared memory) | %.1f%% |" % (shares["x"] * 100))
    if "wayland" in shares:
        version = subprocess.run(["sway", "--version"], capture_output=True, text=True).stdout.strip()
        lines.append("| Wayland (%s, headless, pixman; wl_shm buffers) | %.1f%% |" % (version, shares["wayland"] * 100))
    if len(shares) == 2:
        lines += ["", "Under Wayland it takes %.2f times the CPU it takes under X." % (shares["wayland"] / shares["x"])]
    return lines + ([""] if lines and notes else []) + notes


SAVER_SIZES = ["1280x800", "1920x1080", "3840x2160"]


def screensaver_cpu(advert, frames=350):
    """The screensaver drawing on the root window of an Xvfb of each size, through shared memory and
    with the server's MIT-SHM turned off (the picture through the socket, as on a remote display)."""
    if not shutil.which("Xvfb"):
        return ["(Xvfb is not installed: not measured.)"]
    lines = ["| screen | through shared memory | through the socket (no MIT-SHM) |", "|---|---|---|"]
    for size in SAVER_SIZES:
        cells = []
        for extra in ([], ["-extension", "MIT-SHM"]):
            with Xvfb(size, *extra) as x:
                if x.env is None:
                    cells.append("(Xvfb did not start)")
                    continue
                share = cpu_share([advert, "-root", "--seed", SEED, "--frames", str(frames)], x.env, timeout=120)
                cells.append("%.1f%%" % (share * 100))
        lines.append("| %s | %s |" % (size, " | ".join(cells)))
    return lines


# --- chafa ------------------------------------------------------------------------------------------

def chafa(build, tmp, m):
    if not shutil.which("chafa") or not shutil.which("ffmpeg"):
        return ["(chafa or ffmpeg is not installed: not measured.)"]
    version = subprocess.run(["chafa", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    frames = 350
    folder = os.path.join(tmp, "chafa")
    os.mkdir(folder)
    source = subprocess.Popen([os.path.join(build, "bench", "starlit-video-frames"), str(frames), "320", "200"],
                              stdout=subprocess.PIPE)
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "320x200", "-i", "-",
         os.path.join(folder, "f-%04d.png")], stdin=source.stdout)
    source.stdout.close()
    source.wait()
    pngs = sorted(os.path.join(folder, n) for n in os.listdir(folder))
    ours = {"braille": "BM_TerminalBraille", "half blocks": "BM_TerminalBlocks", "kitty": "BM_TerminalKitty",
            "sixel": "BM_TerminalSixel"}
    lines = ["%s, on the advert's first %d frames as PNGs (320x200), 160x50 cells, one thread, PNG reading included; "
             "CPU is user plus system time:" % (version, frames), "",
             "| drawing | chafa's options | chafa, CPU ms a frame | ours (`BM_Terminal*`, 160x50), CPU ms a frame |",
             "|---|---|---|---|"]
    for what, options in [("braille", ["-f", "symbols", "--symbols", "braille"]),
                          ("half blocks", ["-f", "symbols", "--symbols", "vhalf"]),
                          ("kitty", ["-f", "kitty"]), ("sixel", ["-f", "sixels"])]:
        command = ["chafa"] + options + ["-s", "160x50", "--animate", "off", "--threads", "1", "-d", "0"]
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        run(command + pngs, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        b = terminal(m, ours[what], "160/50")
        lines.append("| %s | `%s` | %.2f | %s |" % (what, " ".join(options), cpu / frames * 1000,
                                                    "%.2f" % (b["s_per_frame"] * 1000) if b else ""))
    shutil.rmtree(folder)
    return lines


# --- The shell scripts ------------------------------------------------------------------------------

def video_bench(build):
    out = subprocess.run([os.path.join(SOURCE, "bench", "video_bench.sh"), build], capture_output=True, text=True)
    if out.returncode != 0:
        return ["(bench/video_bench.sh failed: %s)" % (out.stdout + out.stderr).strip().splitlines()[-1]]
    # Its first line names the machine, which the page's head already does.
    return [line for line in out.stdout.splitlines()[1:]]


def web_bench():
    work = os.path.join(SOURCE, "build", "bench-web")
    out = subprocess.run([os.path.join(SOURCE, "bench", "web_bench.sh"), SOURCE, work], capture_output=True, text=True)
    if out.returncode != 0:
        return ["(bench/web_bench.sh did not run: %s)" % ((out.stdout + out.stderr).strip().splitlines() or ["?"])[-1]]
    lines = ["- " + line for line in out.stdout.strip().splitlines()]
    page = os.path.join(SOURCE, "build", "web", "starlit-advert.html")
    if os.path.exists(page):
        with open(page, "rb") as f:
            data = f.read()
        lines.append("- the page, one file with its script and WebAssembly: %.0f KB (%.0f KB compressed by gzip -9)"
                     % (len(data) / 1000, len(gzip.compress(data, 9)) / 1000))
    return lines


def only_window(advert, output):
    """Measures the window alone and puts its section in place of the page's."""
    with open(output) as f:
        page = f.read()
    head = "## The window\n"
    at = page.find(head)
    if at < 0:
        sys.exit("figures: %s has no section \"The window\"" % output)
    end = page.find("\n## ", at + len(head))
    end = len(page) if end < 0 else end + 1
    model, cores, date, commit = machine()
    print("figures: the window under Xvfb and sway", file=sys.stderr, flush=True)
    window = window_cpu(advert)
    section = [head.strip(), "",
               "Measured apart from the rest of this page (`bench/figures.py --only window`), on %s, at commit %s," % (date, commit),
               "on %s, %d cores." % (model, cores), ""] + window + ["", ""]
    with open(output, "w") as f:
        f.write(page[:at] + "\n".join(section) + page[end:])
    print("figures: wrote the window's section of " + output, file=sys.stderr)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, output = os.path.abspath(sys.argv[1]), sys.argv[2]
    web = "--no-web" not in sys.argv[3:]
    advert = os.path.join(build, "starlit-advert")
    if sys.argv[3:] == ["--only", "window"]:
        return only_window(advert, output)
    model, cores, date, commit = machine()
    tmp = tempfile.mkdtemp(prefix="starlit-figures-")
    try:
        def step(name):
            print("figures: " + name, file=sys.stderr, flush=True)

        step("Google Benchmark (bench/starlit-bench)")
        m = google_benchmark(build, tmp)
        step("the recordings' sizes")
        sizes = recording_sizes(advert, tmp)
        step("the program in a pseudo-terminal")
        terminal = terminal_cpu(advert, tmp)
        paced = paced_against_benchmark(build, advert, tmp, m)
        step("the window under Xvfb and sway")
        window = window_cpu(advert)
        step("the screensaver under Xvfb")
        saver = screensaver_cpu(advert)
        step("chafa")
        peer = chafa(build, tmp, m)
        step("bench/video_bench.sh")
        video = video_bench(build)
        web_lines = ["(Not measured: --no-web.)"]
        if web:
            step("bench/web_bench.sh")
            web_lines = web_bench()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    page = [
        "# Figures",
        "",
        "<!-- Written by bench/figures.py (make figures): do not edit by hand. -->",
        "",
        "Every measured figure the documents quote is here, made by `make figures` (`bench/figures.py`",
        "runs the benchmarks and writes this page from their output).",
        "",
        "- CPU: %s (/proc/cpuinfo), %d cores, %s, Linux %s" % (model, cores, platform.machine(), platform.release()),
        "- measured on %s, at commit %s" % (date, commit),
        "",
        "The machine may be shared with other work: times and shares of a core vary from run to run;",
        "sizes and bytes do not. The benchmarks draw the advert from the fixed start the tests use",
        "(seed %s)." % SEED,
        "",
        "## Drawing a frame",
        "",
        "`bench/frame_bench.cpp`, headless and unpaced; a frame at 70 a second lasts 14.3 ms.",
        "",
    ] + frame_table(m) + [
        "",
        "## The terminal's drawings",
        "",
        "`bench/terminal_bench.cpp`: each drawing over the same 1,400 frames (20 s, the first message on its",
        "line), every frame drawn, at cells of 8x16 pixels, in 24-bit colour. KB a second at 70 frames a",
        "second (a 1 Mbit/s link takes 125 KB a second), medians of three runs.",
        "",
    ] + terminal_tables(m) + [
        "",
        "The program itself in a pseudo-terminal that reads everything (`tools/fake-terminal.py`, cells of",
        "16x32 pixels, 70 frames a second, 5 s), user plus system time over wall time:",
        "",
    ] + terminal + [
        "",
        "A paced run against the benchmarks (`tools/fake-terminal.py`'s `program_cpu`, the program's",
        "own user plus system time over %d frames at 70 a second, median of three; each ratio is the run" % TEN_SECONDS,
        "less its start-up, a `--frames 1` run's CPU, over the benchmark beside it, each with the advert's",
        "frame `BM_FrameWithMessage` added; `BM_TerminalPaced` draws the same frames at 70 a second and",
        "writes each once into a pseudo-terminal, by turns with the paced runs, median of three;",
        "`BM_Terminal*` draws them in a loop that never sleeps):",
        "",
    ] + paced + [
        "",
        "## Peer: chafa in the terminal",
        "",
    ] + peer + [
        "",
        "## The window",
        "",
    ] + window + [
        "",
        "## The screensaver",
        "",
        "`starlit-advert -root` on the root window of an Xvfb of each size, 350 frames at 70 a second (5 s),",
        "user plus system time of the program over wall time:",
        "",
    ] + saver + [
        "",
        "## Recordings",
        "",
        "Ten seconds (700 frames) of the advert, `starlit-advert --display none --fps 0 --seed %s --frames 700" % SEED,
        "--record FILE`, by size:",
        "",
    ] + sizes + [
        "",
        "The GIF recorder (`BM_RecordGif`, 320 frames, 4.6 s of the advert, on up to four threads):",
        "",
    ] + gif_tables(m) + [
        "",
        "The video recorder (`BM_RecordVideo`, through the module, four encoding threads; wall time):",
        "",
    ] + video_recorder_table(m) + [
        "",
        "## Video against ffmpeg, and start-up",
        "",
        "`bench/video_bench.sh` (the commands are at its top): ten seconds of the advert at 960x720, ours",
        "against the ffmpeg command-line tool encoding the same frames, exactly enlarged, from raw RGB with",
        "the same settings and four threads; SSIM of the decoded file against those exact frames, in RGB;",
        "CPU is user and system time of the encoding process alone. Start-up is to the end of the first",
        "frame, by hyperfine. AV1 is ours with `--record-codec av1` against ffmpeg with the same libaom",
        "settings; the peak memory is of the largest recordings, 5120x3840, and of VP9's largest, 3840x2880",
        "(a larger WebM is AV1).",
        "",
    ] + video + [
        "",
        "## The web page",
        "",
        "`bench/web_bench.sh`, in headless Chromium:",
        "",
    ] + web_lines + [
        "",
        "## Every benchmark",
        "",
        "The medians of `bench/starlit-bench --benchmark_repetitions=3`, as Google Benchmark reports them.",
        "",
    ] + all_benchmarks_table(m) + [""]
    with open(output, "w") as f:
        f.write("\n".join(page))
    print("figures: wrote " + output, file=sys.stderr)


if __name__ == "__main__":
    main()
