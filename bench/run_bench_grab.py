#!/usr/bin/env python3
"""Runs bench_grab on private Xvfb displays of 1920x1080 and 3840x2160 (depth 24),
each showing the known picture, and prints Google Benchmark's report for each.
Usage: bench/run_bench_grab.py [path/to/bench_grab] [--json-prefix P] [benchmark options...]
--json-prefix P also writes each size's results as JSON to P-WIDTHxHEIGHT.json."""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession  # noqa: E402


def main():
    args = sys.argv[1:]
    binary = args.pop(0) if args and not args[0].startswith("-") else os.path.join(ROOT, "build/default/bench/bench_grab")
    prefix = None
    if "--json-prefix" in args:
        at = args.index("--json-prefix")
        prefix = args[at + 1]
        del args[at:at + 2]
    for width, height in ((1920, 1080), (3840, 2160)):
        extra = []
        if prefix:
            extra = ["--benchmark_out=%s-%dx%d.json" % (prefix, width, height), "--benchmark_out_format=json"]
        with XSession(width=width, height=height, depth=24, window_manager=False, tray=False) as x:
            x.show_pattern()
            print("== %dx%d on %s" % (width, height, x.display), flush=True)
            subprocess.run([binary] + args + extra, env=x.env, check=True, timeout=1800)


if __name__ == "__main__":
    main()
