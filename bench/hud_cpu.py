#!/usr/bin/env python3
"""CPU time the running HUD spends per minute, under its own Xvfb.

    bench/hud_cpu.py [--program build/bin/brindlecove] [--seconds 60]

Two runs: five working rows (their dots animate), then 20 rows with none
working. Each starts the program on a scratch data folder (see
tests/e2e/xharness.py), lets it settle, then reads its user and system CPU
time from /proc/<pid>/stat before and after the measured span. The goals:
at most 0.2 s per minute with five working rows, about 0.02 s idle.
Not run by CTest.
"""

import argparse
import os
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from xharness import XSession  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


def measure(program, work, rows, working, seconds, settle):
    with XSession(work, program) as x:
        for i in range(rows):
            x.live_session("row %d" % i, "/tmp/bench/p%d" % i, state="working" if i < working else "done")
        x.start(probe=False)  # the view probe would cost CPU of its own
        time.sleep(settle)
        pid = x.app.pid
        start = cpu_seconds(pid)
        time.sleep(seconds)
        used = cpu_seconds(pid) - start
        return used * 60.0 / seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default=os.path.join(here, "..", "build", "bin", "brindlecove"))
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--settle", type=float, default=5)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="hud-cpu-")
    for label, rows, working, goal in (("five working rows", 5, 5, 0.2), ("20 rows, none working", 20, 0, 0.02)):
        per_minute = measure(args.program, os.path.join(work, "r%d-%d" % (rows, working)), rows, working,
                             args.seconds, args.settle)
        print("%-24s %.3f s CPU per minute (goal %.2f)" % (label, per_minute, goal))


if __name__ == "__main__":
    main()
