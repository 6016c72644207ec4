#!/usr/bin/env python3
"""The benchmark's reading of the tools' JSON lines (scripts/bench.py), and the swap counter's
line for a command name that JSON has to escape.

    SWAP_COUNTER=build/bench/libswap_counter.so python3 bench/json_lines_test.py
"""

import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
found = importlib.util.spec_from_file_location("bench", ROOT / "scripts/bench.py")
bench = importlib.util.module_from_spec(found)
found.loader.exec_module(bench)


def launch(pid, end="closed", exit=0, signal=0):
    return {"pid": pid, "end": end, "exit": exit, "signal": signal, "window_ms": 80.0,
            "wall_ms": 3000.0, "cpu_ms": 900.0, "maxrss_kib": 100000}


def counter(pid, swaps=201, first=300.0, last=2300.0, cpu_first=250.0, cpu_last=850.0,
            dirty=20480):
    return {"pid": pid, "comm": "orbitview", "start": "launcher", "swaps": swaps, "failed": 0,
            "first_swap_ms": first, "last_swap_ms": last, "wall_ms": 3000.0,
            "cpu_first_swap_ms": cpu_first, "cpu_last_swap_ms": cpu_last, "cpu_user_ms": 600.0,
            "cpu_sys_ms": 300.0, "maxrss_kib": 102400, "sample_ms": 3000.0, "pss_kib": 40960,
            "private_dirty_kib": dirty}


class SettingsTest(unittest.TestCase):
    def test_command_line_then_variable_then_default(self):
        cases = [
            ([], {}, "runs", 5),
            ([], {"BENCH_RUNS": "3"}, "runs", 3),
            ([], {"BENCH_RUNS": ""}, "runs", 5),  # set to nothing: the default, as before
            (["--runs", "2"], {"BENCH_RUNS": "3"}, "runs", 2),
            ([], {"BENCH_SECONDS": "1.5"}, "seconds", 1.5),
            ([], {"BENCH_HOLD": "light-up"}, "hold", "light-up"),
            ([], {"BUILD_DIR": "/b"}, "cache", Path("/b/bench-cache")),
            ([], {"BUILD_DIR": "/b", "BENCH_CACHE": "/c"}, "cache", Path("/c")),
        ]
        for argv, environ, field, expected in cases:
            with self.subTest(argv=argv, environ=environ):
                settings = bench.parse_settings(argv, environ)
                self.assertEqual(getattr(settings, field), expected)

    def test_a_wrong_value_names_where_it_came_from(self):
        cases = [
            ([], {"BENCH_CLIENT": "1920"}, "BENCH_CLIENT: WxH, not '1920'"),
            (["--client", "0x10"], {}, "--client: WxH, not '0x10'"),
            ([], {"BENCH_SCALE": "0"}, "BENCH_SCALE: a number above 0"),
            ([], {"BENCH_RUNS": "-1"}, "BENCH_RUNS: a whole number"),
            ([], {"BENCH_HOLD": "camera"}, "BENCH_HOLD: unknown button 'camera'"),
            ([], {"BENCH_MALLOC": "fast"}, "BENCH_MALLOC: default or steady, not 'fast'"),
            ([], {"BENCH_CLIENT": "800x600", "BENCH_SCALE": "2"}, "one at a time"),
        ]
        for argv, environ, message in cases:
            with self.subTest(argv=argv, environ=environ):
                with tempfile.TemporaryFile("w+") as err:
                    saved, sys.stderr = sys.stderr, err
                    try:
                        with self.assertRaises(SystemExit) as stopped:
                            bench.parse_settings(argv, environ)
                    finally:
                        sys.stderr = saved
                    err.seek(0)
                    self.assertEqual(stopped.exception.code, 2)
                    self.assertIn(message, err.read())


class CollectTest(unittest.TestCase):
    """The figures of a benchmark's raw lines, as the tools leave them in its folder."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.work = Path(self.folder.name)
        self.settings = bench.parse_settings(["--start-runs", "1"], {})

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, *lines):
        with open(self.work / name, "a") as f:
            for line in lines:
                f.write((line if isinstance(line, str) else json.dumps(line)) + "\n")

    def test_figures_of_the_runs_that_ended_normally(self):
        self.write("viewer.run.launch", "QStandardPaths: a program's own line", launch(10),
                   launch(11, end="killed-after-timeout", exit=-1, signal=9), launch(12))
        self.write("viewer.run.counter", counter(10), counter(12, cpu_last=650.0),
                   '{"pid": 11, "swaps": 3')  # cut short at a kill
        self.write("bare.run.launch", launch(20), launch(21))
        self.write("bare.run.counter", counter(20), counter(21))
        self.write("bare.run.report",
                   {"pid": 20, "pixel_format": 2, "gl_renderer": "llvmpipe", "frames": 201,
                    "step_ticks": 50, "seconds": 2.0, "camera": "", "light": ""},
                   {"pid": 21, "pixel_format": 2, "gl_renderer": "llvmpipe", "frames": 199,
                    "step_ticks": 48, "seconds": 2.0, "camera": "", "light": ""})
        run = bench.Bench(self.settings, self.work)
        run.collect()
        # 600 and 400 ms of CPU over 200 frames in 2 s.
        self.assertEqual(run.figures["viewer", "cpu_per_frame"], [3.0, 2.0])
        self.assertEqual(run.figures["viewer", "fps"], [100.0, 100.0])
        self.assertEqual(run.figures["viewer", "load"], [30.0, 20.0])
        self.assertEqual(run.figures["viewer", "rss"], [100.0, 100.0])
        self.assertEqual(run.figures["viewer", "private_dirty"], [20.0, 20.0])
        self.assertEqual(run.figures["bare", "ticks"], [25.0, 24.0])
        self.assertEqual(run.failed, 1)
        self.assertEqual(run.mismatch, ["21:199/201"])  # drawn 199, swapped 201
        self.assertEqual(run.renderer(), "llvmpipe")
        table = "\n".join(run.table())
        self.assertIn("CPU time per frame (ms)                2.50 [2.00-3.00]           3.00 "
                      "[3.00-3.00]           0.83", table)
        self.assertIn("(bare loop frames drawn / swaps counted differ: 21:199/201)", table)
        self.assertIn("(1 runs did not end normally", table)

    def test_start_up_ratios_and_missing_figures(self):
        for name, first in [("viewer", 200.0), ("bare", 160.0), ("floor", 100.0)]:
            self.write(f"{name}.warm.launch", launch(1))
            self.write(f"{name}.warm.counter", counter(1, first=first))
        # A program that showed no frame: no figure, and a failed run.
        self.write("glwidget.warm.launch", launch(2))
        self.write("glwidget.warm.counter", counter(2, swaps=0, first=-1.0, last=-1.0))
        run = bench.Bench(self.settings, self.work)
        run.collect()
        table = run.start_table()
        rows = {line[:44].rstrip(): line[44:].split() for line in table[3:]}
        self.assertEqual(rows["viewer"], ["n/a", "200.0", "[200.0-200.0]", "(1)"])
        self.assertEqual(rows["QOpenGLWidget program"], ["n/a", "n/a"])
        self.assertEqual(rows["viewer / bare loop"], ["n/a", "1.25"])
        self.assertEqual(rows["viewer / Qt floor"], ["n/a", "2.00"])
        self.assertEqual(rows["viewer / slower of bare loop and Qt floor"], ["n/a", "1.25"])
        self.assertEqual(rows["viewer / QOpenGLWidget program"], ["n/a", "n/a"])
        self.assertEqual(run.failed, 1)


def mark(pid, n, ms, swaps, cpu, dirty=20480, peer=100.0, threads=(), kinds=None):
    return {"pid": pid, "mark": n, "ms": ms, "swaps": swaps, "cpu_ms": cpu, "pss_kib": 40960,
            "private_dirty_kib": dirty, "peer_cpu_ms": peer,
            "dirty_kib": kinds or {"heap": 10240, "anonymous": 2048, "buffers": 0, "files": 8192},
            "threads": [{"tid": t, "comm": c, "cpu_ms": ms_, "wakeups": w}
                        for t, c, ms_, w in threads]}


class WaylandFiguresTest(unittest.TestCase):
    """The Wayland table's figures from the swap counter's marks, and its pairs' ratios."""

    def test_figures_between_the_two_marks(self):
        start = mark(7, 0, 2000.0, 150, 700.0, peer=50.0, threads=[
            (7, "orbitview", 300.0, 100), (8, "WaylandEventThr", 10.0, 50),
            (9, "WaylandEventThr", 5.0, 20), (10, "llvmpipe-0", 100.0, 300)])
        end = mark(7, 1, 6000.0, 550, 1900.0, dirty=25600, peer=250.0,
                   kinds={"heap": 11264, "anonymous": 2048, "buffers": 1664, "files": -1},
                   threads=[
            (7, "orbitview", 700.0, 500), (8, "WaylandEventThr", 50.0, 850),
            (9, "WaylandEventThr", 25.0, 420), (10, "llvmpipe-0", 700.0, 2300),
            (11, "Thread (pooled)", 2.0, 4)])  # a thread that came between the marks
        run = bench.wayland_run([end, start])
        # 400 frames in 4 s, 1200 ms of CPU, 200 ms of the compositor's.
        self.assertEqual(run["cpu_per_frame"], 3.0)
        self.assertEqual(run["fps"], 100.0)
        self.assertEqual(run["private_dirty"], 25.0)
        self.assertEqual(run["compositor_per_frame"], 0.5)
        # The kinds of private dirty memory at the end; one smaps could not give: none.
        self.assertEqual((run["dirty_heap"], run["dirty_buffers"]), (11.0, 1.625))
        self.assertNotIn("dirty_files", run)
        threads = {group: [round(cpu, 6), round(wakeups, 6)]
                   for group, (cpu, wakeups) in run["threads"].items()}
        self.assertEqual(threads, {"main": [1.0, 1.0], "wayland-event": [0.15, 3.0],
                                          "llvmpipe": [1.5, 5.0], "other": [0.005, 0.01]})

    def test_runs_without_figures(self):
        cases = [
            ("no end mark", [mark(7, 0, 2000.0, 150, 700.0)]),
            ("no frame between the marks",
             [mark(7, 0, 2000.0, 150, 700.0), mark(7, 1, 6000.0, 150, 900.0)]),
        ]
        for name, marks in cases:
            with self.subTest(name):
                self.assertIsNone(bench.wayland_run(marks))
        # Without the compositor's pid: the other figures, not that one.
        run = bench.wayland_run([mark(7, 0, 2000.0, 150, 700.0, peer=-1.0),
                                 mark(7, 1, 6000.0, 550, 1900.0, peer=-1.0)])
        self.assertNotIn("compositor_per_frame", run)
        self.assertEqual(run["cpu_per_frame"], 3.0)

    def test_ratios_of_the_pairs(self):
        runs = [{"viewer": {"cpu_per_frame": 3.3}, "floor": {"cpu_per_frame": 3.0},
                 "subfloor": {"cpu_per_frame": 3.3}},
                {"viewer": {"cpu_per_frame": 4.0}},  # its floors left no figures
                {"viewer": {"cpu_per_frame": 2.0}, "floor": {"cpu_per_frame": 2.5}}]
        self.assertEqual([round(r, 3) for r in bench.wayland_pairs(runs, "cpu_per_frame",
                                                                    "floor")], [1.1, 0.8])
        self.assertEqual(bench.wayland_pairs(runs, "cpu_per_frame", "subfloor"), [1.0])
        self.assertEqual(bench.spread([1.1, 0.8, 1.0], 2), "1.00 [0.80-1.10]")
        self.assertEqual(bench.spread([], 2), "n/a")

    def test_wayland_settings(self):
        cases = [([], {}, "wayland", ["sway", "weston"]),
                 ([], {"BENCH_WAYLAND": "none"}, "wayland", []),
                 (["--wayland", "weston"], {}, "wayland", ["weston"]),
                 ([], {"BENCH_WAYLAND_SCALES": "2"}, "wayland_scales", [2])]
        for argv, environ, field, expected in cases:
            with self.subTest(argv=argv, environ=environ):
                self.assertEqual(getattr(bench.parse_settings(argv, environ), field), expected)
        for environ, message in [({"BENCH_WAYLAND": "kwin"}, "BENCH_WAYLAND: none, or some of"),
                                 ({"BENCH_WAYLAND_SCALES": "1.5"}, "BENCH_WAYLAND_SCALES: whole"),
                                 ({"BENCH_WAYLAND_SECONDS": "3"}, "more than 3 s")]:
            with self.subTest(environ=environ):
                with tempfile.TemporaryFile("w+") as err:
                    saved, sys.stderr = sys.stderr, err
                    try:
                        with self.assertRaises(SystemExit):
                            bench.parse_settings([], environ)
                    finally:
                        sys.stderr = saved
                    err.seek(0)
                    self.assertIn(message, err.read())


@unittest.skipUnless(os.environ.get("SWAP_COUNTER"), "SWAP_COUNTER names no swap counter")
class SwapCounterLineTest(unittest.TestCase):
    def test_a_command_name_that_json_escapes(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder) / "counter"
            name = 'a"b\\c\tü'
            subprocess.run(
                [sys.executable, "-c",
                 f"open('/proc/self/comm', 'w').write({name!r})"],
                env={**os.environ, "LD_PRELOAD": os.environ["SWAP_COUNTER"],
                     "SWAP_COUNTER_OUT": str(out)}, check=True)
            lines = out.read_text().splitlines()
            self.assertEqual(len(lines), 1)
            record = json.loads(lines[0])
            # The kernel's bytes, each byte outside ASCII as a character of its own.
            self.assertEqual(record["comm"], name.encode().decode("latin-1"))
            self.assertEqual(record["swaps"], 0)
            self.assertEqual(record["first_swap_ms"], -1)


if __name__ == "__main__":
    unittest.main()
