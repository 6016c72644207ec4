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
