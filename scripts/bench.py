#!/usr/bin/env python3
"""Measures the viewer against the bare frame loop and prints one table of figures.

The bare loop (bench/bare_loop.cpp) does the same render/ set-up and frames and the same step
tick work on a plain Xlib window, no toolkit. The first table holds medians with their minimum
and maximum, and the ratio viewer / bare of the medians. Then the start to the first frame,
cold (Mesa's shader cache off) and warm (a shader cache of the benchmark's own, filled by the
warm-up runs), of the viewer, the bare loop, the Qt floor (bench/qt_floor.cpp: the viewer's
window, labels and buttons in their fonts as a plain Qt program, no GL) and the QOpenGLWidget
program (bench/qt_gl_widget.cpp: that window with the scene in a QOpenGLWidget), all in one
run, taking turns, with the viewer's ratios to each. Then, on Wayland, the viewer against the
bare Wayland loop (bench/bare_wayland.cpp: the view as the window's surface, and as a
subsurface of a window surface as the viewer has it) under sway and weston, each run headless at
each scale, in pairs taking turns: CPU per frame, frames a second, Private_Dirty by kind of
mapping and the compositor's CPU per client frame, per thread (docs/wayland-performance.md).
Figures only: nothing passes or fails on them.

Run it as ./scripts/bench, which installs what is missing and starts a virtual X screen where
there is no display, then runs this program. It builds in Release in build-release/ (BUILD_DIR)
with the tools of bench/ and without the tests. Each run is started by
bench/orbitview_bench_run and ends with a WM_DELETE_WINDOW client message, as from a window
manager's close box; bench/libswap_counter.so, preloaded, counts the buffer swaps that happened
and writes the figures of the run at exit. Both tools, and the bare loop's --report, write one
JSON object a line, which this program reads.

Every option has an environment variable that gives its default (the OPTIONS table below).
Python 3.11 or later, standard library only.
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parent.parent

# The viewer's button that holds each of the bare loop's hold flags (app/Unit1.cpp's handlers);
# the launcher presses it at the centre that app/Unit1.dfm gives it (--press-on).
HOLD_BUTTONS = {
    "camera-in": "Button1", "camera-out": "Button2", "camera-up": "Button3",
    "camera-down": "Button4", "camera-left": "Button5", "camera-right": "Button6",
    "light-right": "Button7", "light-up": "Button8", "light-left": "Button9",
    "light-down": "Button10", "light-out": "Button11", "light-in": "Button12",
}

# The targets that the benchmark runs (orbit_benchmarks: bench/tick_benchmark.cpp, by hand).
TARGETS = ["orbitview", "orbitview_bare", "orbitview_bare_wayland", "orbitview_bench_run", "swap_counter",
           "orbit_benchmarks", "orbitview_qt_floor", "orbitview_qt_gl_widget"]

FONT_PACKAGES = ["fonts-noto-core", "fonts-noto-cjk"]

# glibc's malloc kept from handing memory back (BENCH_MALLOC=steady).
STEADY_MALLOC = "glibc.malloc.mmap_threshold=1048576:glibc.malloc.trim_threshold=33554432"

TITLES = {"viewer": "viewer", "before": "earlier viewer (BENCH_BEFORE)", "bare": "bare loop",
          "floor": "Qt floor (no GL)", "glwidget": "QOpenGLWidget program"}

RULE = "-" * 102

# Seconds more for the run whose timer handlers gdb counts, for gdb to attach in.
ATTACH_ALLOWANCE = 10


# The options' values: each takes the text of the option or of its variable, and returns the
# value or raises ValueError with what is wrong.
def count(text):
    if not re.fullmatch(r"[0-9]+", text):
        raise ValueError(f"a whole number of 0 or more, not '{text}'")
    return int(text)


def seconds(text):
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)?", text) or float(text) == 0:
        raise ValueError(f"a number of seconds above 0, not '{text}'")
    return float(text)


def client_area(text):
    if text and not re.fullmatch(r"[1-9][0-9]*x[1-9][0-9]*", text):
        raise ValueError(f"WxH, not '{text}'")
    return text


def scale_factor(text):
    if text and (not re.fullmatch(r"[0-9]+(\.[0-9]+)?", text) or float(text) == 0):
        raise ValueError(f"a number above 0, not '{text}'")
    return text


def hold_name(text):
    if text and text not in HOLD_BUTTONS:
        raise ValueError(f"unknown button '{text}' (one of: {' '.join(HOLD_BUTTONS)})")
    return text


def one_of(*words):
    def check(text):
        if text not in words:
            raise ValueError(f"{' or '.join(words)}, not '{text}'")
        return text

    return check


def path_or_empty(text):
    return text


def compositors(text):
    if text == "none":
        return []
    names = text.split(",")
    if not all(name in COMPOSITORS for name in names):
        raise ValueError(f"none, or some of {','.join(COMPOSITORS)}, not '{text}'")
    return names


def scales(text):
    if not re.fullmatch(r"[1-9](,[1-9])*", text):
        raise ValueError(f"whole scales from 1 to 9 with commas between, not '{text}'")
    return [int(scale) for scale in text.split(",")]


# option, variable, default, value, metavar, help
OPTIONS = [
    ("--runs", "BENCH_RUNS", "5", count, "N", "measured runs of each program (they take turns)"),
    ("--seconds", "BENCH_SECONDS", "5", seconds, "S",
     "length of one run, from the program's start to the close message"),
    ("--warmup", "BENCH_WARMUP", "1", count, "N",
     "unmeasured runs of each program first (file and font caches; at least one runs, to fill "
     "the warm shader cache)"),
    ("--client", "BENCH_CLIENT", "", client_area, "WxH",
     "a client area for the viewer (1920x1200, say): the launcher resizes its window as soon as "
     "it appears, and the bare loop's to the view panel that this client area gives (empty: "
     "the stored size)"),
    ("--scale", "BENCH_SCALE", "", scale_factor, "F",
     "a scale factor for the viewer (QT_SCALE_FACTOR) and the same factor on the bare loop's "
     "view size (--scale); not with --client"),
    ("--hold", "BENCH_HOLD", "", hold_name, "BUTTON",
     "a button held down for the whole run, as the bare loop's --hold names it: camera-left, "
     "light-up, ... (empty: nothing held, the usual state)"),
    ("--malloc", "BENCH_MALLOC", "default", one_of("default", "steady"), "HOW",
     "default: as they ship; both programs set glibc's malloc to keep what it has (mmap "
     "threshold 1 MiB, trim threshold 32 MiB), since llvmpipe frees its ~200 KiB of scene bins "
     "after each frame and handing the heap top back and faulting it in again costs up to 3 ms "
     "of CPU a frame. steady: the same settings forced from outside as well (GLIBC_TUNABLES)"),
    ("--ticks", "BENCH_TICKS", "auto", one_of("auto", "1", "0"), "WHEN",
     "one more viewer run that counts its timer handlers with gdb breakpoints (auto or 1: when "
     "gdb is installed; 0: never)"),
    ("--viewer", "BENCH_VIEWER", "", path_or_empty, "PROGRAM",
     "another viewer program to measure instead of the one built here (a build of an earlier "
     "version, to set before against after)"),
    ("--bus", "BENCH_BUS", "auto", one_of("auto", "none"), "HOW",
     "auto: where no D-Bus session bus is named, both programs run under one of their own "
     "(dbus-daemon --session), as on any desktop; without one the viewer's accessibility bridge "
     "tries to start a bus at every start, which no desktop user pays for. none: as the "
     "environment is"),
    ("--keep", "BENCH_KEEP", "", path_or_empty, "DIR",
     "a folder to keep the raw lines and program output in"),
    ("--before", "BENCH_BEFORE", "", path_or_empty, "PROGRAM",
     "an earlier build of the viewer that takes its turns in the start-up runs too, so that "
     "before and after are measured in one run"),
    ("--start-runs", "BENCH_START_RUNS", "8", count, "N",
     "start-up runs of each of the four programs, cold and warm (0: none)"),
    ("--start-seconds", "BENCH_START_SECONDS", "1.5", seconds, "S",
     "length of one start-up run"),
    ("--fonts", "BENCH_FONTS", "desktop", one_of("desktop", "system"), "WHICH",
     "desktop: every program sees the system's fonts and Debian's fonts-noto-core and "
     "fonts-noto-cjk, as a desktop has hundreds of fonts; the two packages are fetched "
     "(apt-get download) and unpacked into the cache folder, never installed, and the programs "
     "find them through a fontconfig configuration of the benchmark's own (FONTCONFIG_FILE), "
     "so that nothing changes for the rest of the system. system: as installed"),
    ("--x11", "BENCH_X11", "1", one_of("1", "0"), "WHETHER",
     "1: the X11 table and the start-up runs on the X display; 0: the Wayland table alone "
     "(no X display needed)"),
    ("--wayland", "BENCH_WAYLAND", "sway,weston", compositors, "LIST",
     "the compositors of the Wayland table, each run headless (sway with pixman, weston with "
     "its GL renderer): the viewer against the bare Wayland loop, with the view as the "
     "window's surface and as a subsurface of a window surface (bench/bare_wayland.cpp), in "
     "pairs taking turns; none: no Wayland table"),
    ("--wayland-scales", "BENCH_WAYLAND_SCALES", "1,2", scales, "LIST",
     "the output scales of the Wayland table"),
    ("--wayland-pairs", "BENCH_WAYLAND_PAIRS", "3", count, "N",
     "runs of each of the three programs under each compositor at each scale"),
    ("--wayland-seconds", "BENCH_WAYLAND_SECONDS", "6", seconds, "S",
     "length of one Wayland run (its figures: from 2 s after the start to 0.5 s before the "
     "end)"),
    ("--build-dir", "BUILD_DIR", str(ROOT / "build-release"), path_or_empty, "DIR",
     "the Release build with the tools of bench/"),
    ("--cache", "BENCH_CACHE", "", path_or_empty, "DIR",
     "the unpacked fonts, their fontconfig cache and the warm shader cache (emptied at every "
     "start of the benchmark; empty: BUILD_DIR/bench-cache)"),
]


def parse_settings(argv, environ):
    """The settings from the command line, then the environment, then the defaults."""
    parser = argparse.ArgumentParser(
        prog="scripts/bench", allow_abbrev=False,
        description=__doc__.split("\n\n")[0],
        epilog="A variable set to an empty text counts as not set.")
    for flag, variable, default, _, metavar, text in OPTIONS:
        shown = default if default else "empty"
        parser.add_argument(flag, metavar=metavar, help=f"{text} [{variable}; default: {shown}]")
    given = parser.parse_args(argv)
    settings = argparse.Namespace()
    for flag, variable, default, convert, _, _ in OPTIONS:
        dest = flag[2:].replace("-", "_")
        text = getattr(given, dest)
        source = flag
        if text is None:
            text = environ.get(variable) or default
            source = variable
        try:
            setattr(settings, dest, convert(text))
        except ValueError as e:
            parser.error(f"{source}: {e}")
    if settings.wayland_seconds <= (WAYLAND_SETTLE_MS + WAYLAND_TAIL_MS) / 1000 + 0.5:
        parser.error("--wayland-seconds (BENCH_WAYLAND_SECONDS): more than 3 s, for the "
                     "figures between its marks")
    if settings.client and settings.scale:
        parser.error("--client (BENCH_CLIENT) and --scale (BENCH_SCALE): one at a time")
    settings.build_dir = Path(settings.build_dir)
    settings.cache = Path(settings.cache) if settings.cache else settings.build_dir / "bench-cache"
    return settings


def number(value):
    """A number of seconds as a person writes it: 3, 1.5."""
    return f"{value:g}"


def configure(build_dir):
    """The build of the benchmark: Release, the tools of bench/ on, the tests off."""
    cache = build_dir / "CMakeCache.txt"
    lines = cache.read_text(errors="replace").splitlines() if cache.is_file() else []
    if (not (build_dir / "build.ninja").is_file()
            or "CMAKE_BUILD_TYPE:STRING=Release" not in lines
            or "ORBITVIEW_BENCHMARK:BOOL=ON" not in lines):
        # The preset "benchmark" of CMakePresets.json, in the folder asked for.
        subprocess.run(["cmake", "--preset", "benchmark", "-B", str(build_dir)], cwd=ROOT,
                       check=True)


def build(build_dir):
    configure(build_dir)
    subprocess.run(["cmake", "--build", str(build_dir), "--parallel", str(cpu_count()),
                    "--target", *TARGETS], check=True)


def cpu_count():
    return len(os.sched_getaffinity(0))


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def read_json_lines(path, *needed):
    """The JSON objects of a file, one a line, that have all the needed fields; other lines (a
    program's own output on the same stream, a line cut short) are passed over."""
    records = []
    try:
        text = Path(path).read_text(errors="replace")
    except FileNotFoundError:
        return records
    for line in text.splitlines():
        try:
            record = json.loads(line)
        except ValueError:
            continue
        if isinstance(record, dict) and all(field in record for field in needed):
            records.append(record)
    return records


def by_pid(records):
    """The first record of each pid."""
    found = {}
    for record in records:
        found.setdefault(record["pid"], record)
    return found


def ended_normally(launch):
    """Whether the launcher saw the program end by itself after the close message."""
    return launch["end"] == "closed" and launch["exit"] == 0 and launch["signal"] == 0


def desktop_fonts(cache):
    """The desktop's fonts: the system's, and the two font packages unpacked into the cache
    folder (fetched once), through a configuration that includes the system's own and adds
    them, with the packages' own rules. Its font cache is filled here, as a desktop's is, in a
    folder of its own: the system's caches stay as they are. Sets FONTCONFIG_FILE and returns
    the line that the figures end with."""
    fonts = cache / "fonts"
    if not (fonts / "unpacked").is_file():
        shutil.rmtree(fonts, ignore_errors=True)
        debs = fonts / "debs"
        debs.mkdir(parents=True)

        def download(quiet_errors):
            return subprocess.run(
                ["apt-get", "download", "-q", *FONT_PACKAGES], cwd=debs,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL if quiet_errors else None).returncode == 0

        fetched = download(True) or (
            subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=900", "update", "-qq"]
                           ).returncode == 0 and download(False))
        if fetched:
            for deb in sorted(debs.glob("*.deb")):
                subprocess.run(["dpkg-deb", "-x", str(deb), str(fonts / "root")], check=True)
            shutil.rmtree(debs)
            (fonts / "unpacked").touch()
    if not (fonts / "unpacked").is_file():
        print("BENCH_FONTS=desktop: fonts-noto-core and fonts-noto-cjk could not be fetched; the "
              "system's fonts alone", file=sys.stderr)
        return "Fonts: as installed (fonts-noto-core and fonts-noto-cjk could not be fetched)."
    config = fonts / "fonts.conf"
    lines = ['<?xml version="1.0"?>',
             '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
             "<fontconfig>",
             f"  <cachedir>{escape(str(fonts / 'cache'))}</cachedir>",
             '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>',
             f"  <dir>{escape(str(fonts / 'root/usr/share/fonts'))}</dir>"]
    for rules in sorted((fonts / "root/usr/share/fontconfig/conf.avail").glob("*.conf")):
        if rules.is_file():
            lines.append(f'  <include ignore_missing="yes">{escape(str(rules))}</include>')
    lines.append("</fontconfig>")
    config.write_text("\n".join(lines) + "\n")
    os.environ["FONTCONFIG_FILE"] = str(config)
    subprocess.run(["fc-cache"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def lines_of(*command):
        return len(subprocess.run(command, capture_output=True, text=True,
                                  errors="replace").stdout.splitlines())

    return (f"Fonts: the system's and fonts-noto-core, fonts-noto-cjk "
            f"({lines_of('fc-list', ':', 'family')} families, {lines_of('fc-list')} faces; "
            f"FONTCONFIG_FILE={config}).")


class Bench:
    """One benchmark run: the programs' runs into a folder of raw lines, then the figures."""

    def __init__(self, settings, work):
        self.s = settings
        self.work = work
        bench = settings.build_dir / "bench"
        self.viewer = settings.viewer or str(settings.build_dir / "app/orbitview")
        self.launch = str(bench / "orbitview_bench_run")
        self.counter = str(bench / "libswap_counter.so")
        self.programs = {"viewer": self.viewer, "before": settings.before,
                         "bare": str(bench / "orbitview_bare"),
                         "floor": str(bench / "orbitview_qt_floor"),
                         "glwidget": str(bench / "orbitview_qt_gl_widget")}
        self.starters = ["viewer", "bare", "floor", "glwidget"]
        if settings.before:
            self.starters.insert(1, "before")
        self.figures = {}  # (program, figure): [values]
        self.failed = 0
        self.mismatch = []
        self.ticks = None  # "no-gdb", or the seconds counted for
        self.count_for = None

    def command(self, name, label, length):
        """The launcher's command line for one run of NAME, and the variables for it alone."""
        s = self.s
        options, args, env = [], [], {}
        if name == "bare":
            args = ["--report", str(self.work / f"bare.{label}.report")]
            if s.hold:
                args += ["--hold", s.hold]
            if s.client:
                options += ["--view-of-client", s.client]
            if s.scale:
                args += ["--scale", s.scale]
        else:
            if name in ("viewer", "before") and s.hold:
                options += ["--press-on", HOLD_BUTTONS[s.hold]]
            if s.client:
                options += ["--client", s.client]
            if s.scale:
                env["QT_SCALE_FACTOR"] = s.scale
        return ([self.launch, "--seconds", number(length), "--preload", self.counter, *options,
                 "--", self.programs[name], *args], env)

    def run_one(self, name, label, length=None, **extra):
        """One run of the viewer, the bare loop, the Qt floor or the QOpenGLWidget program;
        label "warmup" is not measured. extra: more variables for the program alone."""
        command, env = self.command(name, label, self.s.seconds if length is None else length)
        env = {**os.environ, **env, **extra,
               "SWAP_COUNTER_OUT": str(self.work / f"{name}.{label}.counter")}
        with (open(self.work / f"{name}.{label}.launch", "ab") as out,
              open(self.work / f"{name}.{label}.log", "ab") as err):
            subprocess.run(command, env=env, stdout=out, stderr=err)
        time.sleep(0.5)  # the X server finishes with the window before the next run starts

    def run_all(self):
        s = self.s
        for _ in range(max(s.warmup, 1)):  # at least one: it fills the warm shader cache
            self.run_one("viewer", "warmup")
            self.run_one("bare", "warmup")
            if s.before:
                self.run_one("before", "warmup", s.start_seconds)
            self.run_one("floor", "warmup", s.start_seconds)
            self.run_one("glwidget", "warmup", s.start_seconds)
        for i in range(1, s.runs + 1):
            print(f"   run {i}/{s.runs}", end="\r", flush=True)
            self.run_one("viewer", "run")
            self.run_one("bare", "run")
        # Start-up: the programs take turns, each cold (no shader cache) and warm.
        for i in range(1, s.start_runs + 1):
            print(f"   start-up run {i}/{s.start_runs}", end="\r", flush=True)
            for name in self.starters:
                self.run_one(name, "cold", s.start_seconds, MESA_SHADER_CACHE_DISABLE="true")
                self.run_one(name, "warm", s.start_seconds)
        if s.ticks != "0":
            self.count_ticks()

    def count_ticks(self):
        """The viewer's timer handlers, counted from outside: gdb attaches to a running viewer
        with a breakpoint (never stopping, only counting) on each handler, and lets it run for
        a while."""
        if shutil.which("gdb") is None:
            self.ticks = "no-gdb"
            return
        count_for = self.s.seconds - 2 if self.s.seconds > 3 else 2
        # The viewer runs for the count, gdb's attach (the viewer's threads and Qt's symbols:
        # seconds at a high load average) and a margin; what the attach leaves is counted.
        length = count_for + 3 + ATTACH_ALLOWANCE
        pid_file = self.work / "ticks.pid"
        press = ["--press-on", HOLD_BUTTONS[self.s.hold]] if self.s.hold else []
        env = {**os.environ, "SWAP_COUNTER_OUT": str(self.work / "ticks.counter")}
        with (open(self.work / "ticks.launch", "wb") as out,
              open(self.work / "ticks.log", "wb") as err):
            close_at = time.monotonic() + length
            launcher = subprocess.Popen(
                [self.launch, "--seconds", number(length), "--pid-file",
                 str(pid_file), *press, "--", self.viewer], env=env, stdout=out, stderr=err)
            try:
                time.sleep(1.5)
                pid = pid_file.read_text().strip() if pid_file.is_file() else ""
                if pid:
                    self.attach_gdb(pid, count_for, close_at - 0.5)
            finally:
                launcher.wait()

    def attach_gdb(self, pid, count_for, last):
        """Counts for count_for seconds from the moment the breakpoints are in, or until the
        time last, when the launcher is about to close the viewer: attaching takes a second or
        more on a busy machine, and is not counted."""
        handlers = ["TForm1::Timer1Timer", "TForm1::Timer2Timer"]
        arm = ("python import json, sys, time; armed = time.monotonic(); "
               'print(json.dumps({"armed": armed})); sys.stdout.flush()')
        report = ('python import json, time; print(json.dumps({"armed": armed, '
                  '"ended": time.monotonic(), '
                  '"hits": {b.location: b.hit_count for b in gdb.breakpoints()}}))')
        command = ["gdb", "-q", "-batch", "-nx", "-p", pid, "-ex", "set pagination off"]
        for handler in handlers:
            command += ["-ex", f"break {handler}"]
        for n in range(1, len(handlers) + 1):
            command += ["-ex", f"ignore {n} 1000000000"]
        command += ["-ex", arm, "-ex", "continue", "-ex", report, "-ex", "detach"]
        with open(self.work / "ticks.gdb", "wb") as log:
            gdb = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
            # A gdb that hangs is ended when the viewer's run is over.
            watchdog = threading.Timer(max(last - time.monotonic(), 0) + 10, gdb.kill)
            watchdog.start()
            try:
                for line in gdb.stdout:
                    log.write(line)
                    if line.startswith(b'{"armed"'):
                        log.flush()
                        time.sleep(max(min(count_for, last - time.monotonic()), 0))
                        gdb.send_signal(signal.SIGINT)  # ends the continue, as Ctrl-C does
                gdb.wait()
            finally:
                watchdog.cancel()
        counted = read_json_lines(self.work / "ticks.gdb", "armed", "ended", "hits")
        if not counted:
            return
        c = counted[-1]
        took = c["ended"] - c["armed"]
        frames, steps = (c["hits"].get(h) for h in handlers)
        if took > 0 and steps is not None:
            self.add("viewer", "ticks", round(steps / took, 1))
            if frames is not None:
                self.add("viewer", "frame_handlers", round(frames / took, 1))
            self.ticks = "counted"
            self.count_for = took

    def add(self, program, figure, value):
        self.figures.setdefault((program, figure), []).append(value)

    def add_run(self, name, c):
        """The figures of one measured run from its counter line."""
        frames = c["swaps"]
        if frames < 2:
            return
        running = (c["last_swap_ms"] - c["first_swap_ms"]) / 1000
        cpu = c["cpu_last_swap_ms"] - c["cpu_first_swap_ms"]
        self.add(name, "cpu_per_frame", round(cpu / (frames - 1), 4))
        self.add(name, "first_frame", round(c["first_swap_ms"], 3))
        self.add(name, "rss", round(c["maxrss_kib"] / 1024, 3))
        if c["private_dirty_kib"] >= 0:
            self.add(name, "private_dirty", round(c["private_dirty_kib"] / 1024, 3))
            self.add(name, "pss", round(c["pss_kib"] / 1024, 3))
        self.add(name, "startup_cpu", round(c["cpu_first_swap_ms"], 3))
        if running > 0:
            self.add(name, "fps", round((frames - 1) / running, 3))
            self.add(name, "load", round(cpu / running / 10, 3))

    def collect(self):
        """The figures of the measured runs. A run counts when the launcher saw it end normally
        after the close message and the counter left its line."""
        bare_reports = read_json_lines(self.work / "bare.run.report", "pid", "frames")
        reports = by_pid(bare_reports)
        for name in ("viewer", "bare"):
            counted = by_pid(read_json_lines(self.work / f"{name}.run.counter", "pid", "swaps"))
            for launch in read_json_lines(self.work / f"{name}.run.launch", "pid", "end"):
                c = counted.get(launch["pid"])
                if not ended_normally(launch) or c is None:
                    self.failed += 1
                    continue
                self.add_run(name, c)
                # The bare loop counts the frames it drew; the swap counter has to agree.
                if name == "bare":
                    drawn = reports.get(launch["pid"], {}).get("frames")
                    if drawn != c["swaps"]:
                        self.mismatch.append(f"{launch['pid']}:{'' if drawn is None else drawn}"
                                             f"/{c['swaps']}")
        # The bare loop counts its own step ticks.
        for report in bare_reports:
            if report["seconds"] > 0:
                self.add("bare", "ticks", round(report["step_ticks"] / report["seconds"], 3))
        # The start-up runs: the first frame of the runs that ended normally.
        for name in self.starters:
            for mode in ("cold", "warm"):
                counted = by_pid(read_json_lines(self.work / f"{name}.{mode}.counter", "pid"))
                for launch in read_json_lines(self.work / f"{name}.{mode}.launch", "pid", "end"):
                    c = counted.get(launch["pid"])
                    if not ended_normally(launch) or c is None or c["swaps"] < 1:
                        self.failed += 1
                        continue
                    self.add(name, f"first_frame_{mode}", c["first_swap_ms"])

    def stats(self, program, figure):
        """(median, min, max, count) of a figure's values; None for the first three of none."""
        values = sorted(self.figures.get((program, figure), []))
        if not values:
            return None, None, None, 0
        return statistics.median(values), values[0], values[-1], len(values)

    def row(self, figure, title, decimals):
        vm, vlo, vhi, vn = self.stats("viewer", figure)
        bm, blo, bhi, bn = self.stats("bare", figure)
        ratio = f"{vm / bm:.2f}" if vn > 0 and bn > 0 and bm != 0 else "n/a"
        return (f"{title:<38} {cell(vm, vlo, vhi, vn, decimals):<26} "
                f"{cell(bm, blo, bhi, bn, decimals):<26} {ratio}")

    def table(self):
        s = self.s
        lines = ["", f"{f'median [min-max] of {s.runs} runs':<38} {'viewer':<26} "
                 f"{'bare loop':<26} viewer/bare", RULE]
        for figure, title, decimals in [
                ("cpu_per_frame", "CPU time per frame (ms)", 2),
                ("first_frame", "Start to first frame on screen (ms)", 1),
                ("rss", "Peak resident memory (MiB)", 1),
                ("private_dirty", "Private dirty memory (MiB)", 1),
                ("pss", "Proportional set size (MiB)", 1),
                ("fps", "Frames per second", 1)]:
            lines.append(self.row(figure, title, decimals))
        lines.append(RULE)
        lines.append(self.row("startup_cpu", "CPU time to the first frame (ms)", 1))
        lines.append(self.row("load", "CPU load while running (% of a core)", 1))
        lines.append(self.row("ticks", "Step ticks per second", 1))
        if self.ticks == "no-gdb":
            lines.append("  (viewer step ticks: gdb is not installed; BENCH_TICKS=0 leaves this "
                         "out)")
        elif self.ticks == "counted":
            lines.append(self.row("frame_handlers", "Frame timer handlers per second", 1))
            lines.append("  (viewer ticks: one run of its own, counted by gdb breakpoints on "
                         "Timer1Timer and")
            lines.append(f"   Timer2Timer over {self.count_for:.1f} s; the bare loop counts "
                         "its own)")
        if self.mismatch:
            lines.append(f"  (bare loop frames drawn / swaps counted differ: "
                         f"{' '.join(self.mismatch)})")
        if self.failed > 0:
            lines.append(f"  ({self.failed} runs did not end normally or left no counter line; "
                         "see BENCH_KEEP)")
        if s.start_runs > 0:
            lines += self.start_table()
        return lines

    def start_table(self):
        s = self.s
        lines = ["", f"{'Start to first frame (ms), median [min-max]':<44} "
                 f"{'cold (no shader cache)':<24} warm (shader cache filled)", RULE]
        median = {}
        for name in self.starters:
            cells = []
            for mode in ("cold", "warm"):
                m, lo, hi, n = self.stats(name, f"first_frame_{mode}")
                median[name, mode] = m
                cells.append("n/a" if n == 0 else f"{m:.1f} [{lo:.1f}-{hi:.1f}] ({n})")
            lines.append(f"{TITLES[name]:<44} {cells[0]:<24} {cells[1]}")
        lines.append(RULE)

        def ratio(mode, other):
            """The viewer's median over other's, or over the slower of bare and floor."""
            if other:
                below = median[other, mode]
            elif median["bare", mode] is None or median["floor", mode] is None:
                below = None
            else:
                below = max(median["bare", mode], median["floor", mode])
            above = median["viewer", mode]
            return "n/a" if above is None or below is None or below == 0 else f"{above / below:.2f}"

        pairs = [("bare", "viewer / bare loop"), ("floor", "viewer / Qt floor"),
                 ("", "viewer / slower of bare loop and Qt floor"),
                 ("glwidget", "viewer / QOpenGLWidget program")]
        if s.before:
            pairs.append(("before", "viewer / earlier viewer"))
        for other, title in pairs:
            lines.append(f"{title:<44} {ratio('cold', other):<24} {ratio('warm', other)}")
        lines += [f"  ({s.start_runs} runs of {number(s.start_seconds)} s of each program and "
                  "mode, taking turns; first frame: the",
                  "   return of the first eglSwapBuffers, of Qt's glXSwapBuffers for the "
                  "QOpenGLWidget program,",
                  "   and the first flush of the window's paint for the Qt floor)"]
        return lines

    def renderer(self):
        for report in read_json_lines(self.work / "bare.run.report", "gl_renderer"):
            if report["gl_renderer"]:
                return report["gl_renderer"]
        return None



# The Wayland table: each compositor headless, at each scale, the viewer and the two Wayland
# floors taking turns.
COMPOSITORS = ["sway", "weston"]
WAYLAND_PROGRAMS = ["viewer", "floor", "subfloor"]
WAYLAND_TITLES = {"viewer": "viewer", "floor": "floor (toplevel)",
                  "subfloor": "floor (subsurface)"}
# Where the marks of the swap counter fall in a Wayland run: after the start (its first frames,
# the compositor's first configure) and before the end.
WAYLAND_SETTLE_MS = 2000
WAYLAND_TAIL_MS = 500


def thread_group(thread, pid):
    """The group a thread's figures are added up in: the main thread, Qt's Wayland event
    threads, the software renderer's threads, the rest."""
    if thread["tid"] == pid:
        return "main"
    if thread["comm"].startswith("WaylandEventThr"):
        return "wayland-event"
    if thread["comm"].startswith("llvmpipe"):
        return "llvmpipe"
    return "other"


def wayland_run(marks):
    """The figures of one Wayland run between its two marks (the counter's lines of one pid,
    marks 0 and 1), or None where a mark is missing or no frame came between them."""
    by_mark = {m["mark"]: m for m in marks}
    if 0 not in by_mark or 1 not in by_mark:
        return None
    a, b = by_mark[0], by_mark[1]
    frames = b["swaps"] - a["swaps"]
    seconds = (b["ms"] - a["ms"]) / 1000
    if frames <= 0 or seconds <= 0:
        return None
    run = {"cpu_per_frame": (b["cpu_ms"] - a["cpu_ms"]) / frames, "fps": frames / seconds,
           "private_dirty": b["private_dirty_kib"] / 1024, "threads": {}}
    for kind, kib in b.get("dirty_kib", {}).items():
        if kib >= 0:
            run[f"dirty_{kind}"] = kib / 1024
    if a["peer_cpu_ms"] >= 0 and b["peer_cpu_ms"] >= 0:
        run["compositor_per_frame"] = (b["peer_cpu_ms"] - a["peer_cpu_ms"]) / frames
    before = {t["tid"]: t for t in a["threads"]}
    for t in b["threads"]:
        was = before.get(t["tid"], {"cpu_ms": 0, "wakeups": 0})
        group = run["threads"].setdefault(thread_group(t, b["pid"]), [0.0, 0.0])
        group[0] += (t["cpu_ms"] - was["cpu_ms"]) / frames
        group[1] += (t["wakeups"] - was["wakeups"]) / frames
    return run


def wayland_pairs(runs, figure, floor):
    """The viewer's ratio to floor in each pair, for a figure both runs of the pair have."""
    ratios = []
    for pair in runs:
        v, f = pair.get("viewer"), pair.get(floor)
        if v and f and figure in v and figure in f and f[figure] > 0:
            ratios.append(v[figure] / f[figure])
    return ratios


def spread(values, decimals):
    """median [min-max] of values; n/a for none."""
    if not values:
        return "n/a"
    values = sorted(values)
    m = statistics.median(values)
    if len(values) == 1:
        return f"{m:.{decimals}f}"
    return f"{m:.{decimals}f} [{values[0]:.{decimals}f}-{values[-1]:.{decimals}f}]"


def wayland_table(title, runs, load):
    """The lines of one compositor and scale: each figure of the three programs, and the
    viewer's ratios to each floor, median [min-max] of the pairs'."""
    lines = ["", f"{title}: {len(runs)} pairs, load average {load}",
             f"{'median [min-max]':<36} {'viewer':<20} {'floor (toplevel)':<20} "
             f"{'floor (subsurface)':<20} {'viewer/floor':<18} viewer/subsurface", RULE]
    for figure, name, decimals in [
            ("cpu_per_frame", "CPU per frame (ms)", 2), ("fps", "Frames per second", 1),
            ("private_dirty", "Private_Dirty (MiB)", 1),
            ("dirty_heap", "  of it the heap", 1), ("dirty_anonymous", "  other anonymous memory", 1),
            ("dirty_buffers", "  shared-memory buffers", 1), ("dirty_files", "  libraries' data", 1),
            ("compositor_per_frame", "Compositor CPU per frame (ms)", 2)]:
        cells = [spread([p[n][figure] for p in runs if n in p and figure in p[n]], decimals)
                 for n in WAYLAND_PROGRAMS]
        ratios = [spread(wayland_pairs(runs, figure, floor), 2) for floor in ("floor", "subfloor")]
        lines.append(f"{name:<36} {cells[0]:<20} {cells[1]:<20} {cells[2]:<20} "
                     f"{ratios[0]:<18} {ratios[1]}")
    lines.append(f"{'per thread, ms / wake-ups a frame':<36} {'viewer':<20} "
                 f"{'floor (toplevel)':<20} floor (subsurface)")
    for group in ("main", "wayland-event", "llvmpipe", "other"):
        cells = []
        for n in WAYLAND_PROGRAMS:
            found = [p[n]["threads"][group] for p in runs if n in p and group in p[n]["threads"]]
            cells.append("-" if not found else
                         f"{statistics.median(c for c, _ in found):.3f} / "
                         f"{statistics.median(w for _, w in found):.2f}")
        lines.append(f"  {group:<34} {cells[0]:<20} {cells[1]:<20} {cells[2]}")
    return lines


class Compositor:
    """sway or weston, headless, at a scale, in a runtime folder of its own; as root, sway runs
    as nobody (it will not run as root)."""

    def __init__(self, name, scale, log):
        self.name, self.scale, self.log = name, scale, log
        self.folder = None
        self.process = None
        self.socket = None

    def version(self):
        out = subprocess.run([self.name, "--version"], capture_output=True, text=True,
                             errors="replace")
        words = (out.stdout + out.stderr).split()
        return f"{self.name} {words[-1] if words else '?'}"

    def start(self):
        self.folder = Path(tempfile.mkdtemp(prefix=f"bench-{self.name}-"))  # 0700
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = str(self.folder)
        log = open(self.log, "ab")
        if self.name == "sway":
            config = self.folder / "config"
            # Every window floats at the size it asks for, as the viewer's and the floors' do.
            config.write_text(f"output HEADLESS-1 resolution 1600x1400 scale {self.scale}\n"
                              "default_border none\ndefault_floating_border none\n"
                              "xwayland disable\nfor_window [title=\".*\"] floating enable\n")
            config.chmod(0o644)
            env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                       WLR_RENDERER="pixman")
            user = {}
            if os.getuid() == 0:
                import pwd
                nobody = pwd.getpwnam("nobody")
                os.chown(self.folder, nobody.pw_uid, nobody.pw_gid)
                user = {"user": nobody.pw_uid, "group": nobody.pw_gid, "extra_groups": []}
            self.process = subprocess.Popen(["sway", "-c", str(config)], env=env, stdout=log,
                                            stderr=log, cwd="/", **user)
        else:
            ini = self.folder / "weston.ini"
            ini.write_text("[core]\nidle-time=0\n[shell]\npanel-position=none\n")
            self.process = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--use-gl", f"--scale={self.scale}",
                 "--width=1600", "--height=1400", "--socket=wayland-bench", "--idle-time=0",
                 f"--config={ini}"], env=env, stdout=log, stderr=log)
        for _ in range(200):
            found = sorted(p.name for p in self.folder.glob("wayland-*")
                           if not p.name.endswith(".lock"))
            if found and (self.name != "sway" or list(self.folder.glob("sway-ipc.*.sock"))):
                self.socket = found[0]
                time.sleep(0.5)  # its shell client (weston) comes up
                return True
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        return False

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)


class WaylandBench:
    """The viewer and the two bare Wayland loops (bench/bare_wayland.cpp) under each compositor
    at each scale, in pairs taking turns; the swap counter's marks give the figures."""

    def __init__(self, settings, work):
        self.s = settings
        self.work = work
        bench = settings.build_dir / "bench"
        self.counter = str(bench / "libswap_counter.so")
        self.commands = {
            "viewer": [settings.viewer or str(settings.build_dir / "app/orbitview")],
            "floor": [str(bench / "orbitview_bare_wayland"), "--window", "toplevel"],
            "subfloor": [str(bench / "orbitview_bare_wayland"), "--window", "subsurface"]}

    def run_one(self, compositor, name, label):
        out = self.work / f"wayland.{compositor.name}.{compositor.scale}.{name}.{label}"
        command = list(self.commands[name])
        if name != "viewer":
            command += ["--scale", str(compositor.scale), "--report", f"{out}.report"]
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "QT_SCALE_FACTOR", "QT_QPA_PLATFORM")}
        length_ms = int(self.s.wayland_seconds * 1000)
        env.update(XDG_RUNTIME_DIR=str(compositor.folder), WAYLAND_DISPLAY=compositor.socket,
                   QT_QPA_PLATFORM="wayland", LD_PRELOAD=self.counter,
                   SWAP_COUNTER_OUT=f"{out}.counter",
                   SWAP_COUNTER_MARKS_MS=f"{WAYLAND_SETTLE_MS},{length_ms - WAYLAND_TAIL_MS}",
                   SWAP_COUNTER_PEER_PID=str(compositor.process.pid))
        with open(f"{out}.log", "ab") as log:
            program = subprocess.Popen(command, env=env, stdout=log, stderr=log)
            try:
                program.wait(timeout=self.s.wayland_seconds)
            except subprocess.TimeoutExpired:
                program.terminate()  # the marks are written; the viewer ends by the signal
                try:
                    program.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    program.kill()
                    program.wait()
        time.sleep(0.5)  # the compositor finishes with the window before the next run starts
        return read_json_lines(f"{out}.counter", "pid", "mark", "threads")

    def measure(self, name, scale):
        """The pairs of one compositor at one scale, and the lines of its table."""
        compositor = Compositor(name, scale, self.work / f"wayland.{name}.{scale}.log")
        try:
            if not compositor.start():
                return [f"", f"{name} at scale {scale}: did not start (see BENCH_KEEP)"], []
            load_before = load_average()
            for program in WAYLAND_PROGRAMS:
                self.run_one(compositor, program, "warmup")
            runs = []
            for i in range(self.s.wayland_pairs):
                print(f"   {name} scale {scale}: pair {i + 1}/{self.s.wayland_pairs}  ",
                      end="\r", flush=True)
                # The order turns each pair, so that no program always follows the same one.
                order = WAYLAND_PROGRAMS[i % 3:] + WAYLAND_PROGRAMS[:i % 3]
                pair = {}
                for program in order:
                    run = wayland_run(self.run_one(compositor, program, "run"))
                    if run is not None:
                        pair[program] = run
                runs.append(pair)
            title = f"{compositor.version()} headless{' (pixman)' if name == 'sway' else ' (GL renderer)'}, scale {scale}"
            return wayland_table(title, runs, f"{load_before} to {load_average()}"), runs
        finally:
            compositor.stop()

    def run_all(self):
        """The lines of every table, each as soon as it is measured, then the summary: the
        viewer's ratios, one line a compositor and scale."""
        summary = []
        for name in self.s.wayland:
            if shutil.which(name) is None:
                yield f"{name} is not installed: no figures of it"
                continue
            for scale in self.s.wayland_scales:
                table, runs = self.measure(name, scale)
                yield from table
                summary.append((f"{name}, scale {scale}", runs))
        lines = ["", f"{'viewer / floor, median [min-max] of the pairs':<26} "
                  f"{'CPU per frame':<20} {'Private_Dirty':<20} {'compositor/frame':<20} "
                  "frames a second", RULE]
        for floor, floor_title in (("floor", "toplevel floor"), ("subfloor", "subsurface floor")):
            lines.append(f"  against the {floor_title}:")
            for title, runs in summary:
                cells = [spread(wayland_pairs(runs, f, floor), 2)
                         for f in ("cpu_per_frame", "private_dirty", "compositor_per_frame",
                                   "fps")]
                lines.append(f"  {title:<24} {cells[0]:<20} {cells[1]:<20} {cells[2]:<20} "
                             f"{cells[3]}")
        lines += ["  (each run of the three programs: CPU, frames and the compositor's CPU "
                  f"from {WAYLAND_SETTLE_MS / 1000:g} s after the start",
                  f"   to {WAYLAND_TAIL_MS / 1000:g} s before its end, counted at "
                  "eglSwapBuffers; Private_Dirty from smaps_rollup at the end)"]
        yield from lines


def cell(m, lo, hi, n, decimals):
    if n == 0:
        return "n/a"
    if n == 1:
        return f"{m:.{decimals}f}"
    return f"{m:.{decimals}f} [{lo:.{decimals}f}-{hi:.{decimals}f}]"


def start_bus():
    """A session bus of the benchmark's own: (its pid, its address)."""
    out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                          "--print-pid=1"], capture_output=True, text=True, check=True).stdout
    address, pid = out.splitlines()[:2]
    return int(pid), address


def main(argv):
    s = parse_settings(argv, os.environ)
    if s.x11 == "1" and not os.environ.get("DISPLAY"):
        sys.exit("No X display ($DISPLAY): ./scripts/bench starts a virtual X screen for this "
                 "program where there is none.")
    build(s.build_dir)
    sys.stdout.flush()

    fonts_line = "Fonts: as installed (BENCH_FONTS=system)."
    if s.fonts == "desktop":
        fonts_line = desktop_fonts(s.cache)
    # The warm shader cache: empty now, filled by the warm-up runs.
    shutil.rmtree(s.cache / "mesa", ignore_errors=True)
    (s.cache / "mesa").mkdir(parents=True)
    os.environ["MESA_SHADER_CACHE_DIR"] = str(s.cache / "mesa")

    work = Path(tempfile.mkdtemp(prefix="bench."))
    bus_pid = None
    try:
        if (s.bus == "auto" and not os.environ.get("DBUS_SESSION_BUS_ADDRESS")
                and shutil.which("dbus-daemon")):
            bus_pid, os.environ["DBUS_SESSION_BUS_ADDRESS"] = start_bus()
        # The programs, and only they, run with the same malloc settings (the launcher passes
        # its environment on).
        if s.malloc == "steady":
            tunables = os.environ.get("GLIBC_TUNABLES")
            os.environ["GLIBC_TUNABLES"] = f"{tunables}:{STEADY_MALLOC}" if tunables else STEADY_MALLOC
        if s.x11 == "1":
            print(f"== {s.runs} runs of {number(s.seconds)} s of each program on display "
                  f"{os.environ['DISPLAY']} (held: {s.hold or 'nothing'}; malloc: {s.malloc}; "
                  f"warm-up runs: {s.warmup}; client area: {s.client or 'stored'}; "
                  f"scale: {s.scale or 1})")
            load_before = load_average()
            bench = Bench(s, work)
            bench.run_all()
            bench.collect()
            for line in bench.table():
                print(line)
            print()
            print(f"Load average before: {load_before}; after: {load_average()} ({cpu_count()} "
                  "CPUs). Other work on the machine shows up in every figure.")
            print(fonts_line)
            print("Shader cache: cold runs MESA_SHADER_CACHE_DISABLE=true; all others "
                  f"{os.environ['MESA_SHADER_CACHE_DIR']}, filled by the warm-up runs.")
            if bus_pid is not None:
                print("D-Bus: a session bus of the benchmark's own, as a desktop has one "
                      "(BENCH_BUS=none: without).")
            elif not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
                print("No D-Bus session bus: the viewer's accessibility bridge tries to start one "
                      "(dbus-launch) as it starts.")
            print("CPU per frame and load: process CPU time of all threads from the first to the "
                  "last swap;")
            print("first frame: from the exec to the return of the first eglSwapBuffers; peak "
                  "memory: ru_maxrss;")
            print("private dirty and PSS: /proc/PID/smaps_rollup at the first swap after 4 s (or at "
                  "exit).")
            renderer = bench.renderer()
            if renderer:
                print(f"Renderer: {renderer}")
        if s.wayland:
            print(f"== Wayland: {', '.join(s.wayland)} headless at scale "
                  f"{', '.join(map(str, s.wayland_scales))}, {s.wayland_pairs} pairs of "
                  f"{number(s.wayland_seconds)} s runs of the viewer and the two floors "
                  f"(held: nothing; malloc: {s.malloc})")
            for line in WaylandBench(s, work).run_all():
                print(line)
            print(f"Load average at the end: {load_average()} ({cpu_count()} CPUs). Only the "
                  "ratios within a pair count.")
    finally:
        if bus_pid is not None:
            try:
                os.kill(bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if s.keep:
            shutil.copytree(work, s.keep, dirs_exist_ok=True)
        shutil.rmtree(work, ignore_errors=True)
    return 0


def stop_on_term(signum, frame):
    raise SystemExit(128 + signum)


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)
    signal.signal(signal.SIGTERM, stop_on_term)
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        sys.exit(130)
    except subprocess.CalledProcessError as e:
        sys.exit(f"scripts/bench: {' '.join(map(str, e.cmd))} failed (exit status {e.returncode})")
