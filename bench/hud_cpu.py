#!/usr/bin/env python3
"""CPU time the running HUD spends per minute, under its own Xvfb, with a crowded process table.

    bench/hud_cpu.py [--program build-release/bin/brindlecove] [--runs 5] [--seconds 60]
                     [--only idle20,idle200,first,after,shell] [--processes 500]

The cases (each beside its goal, the median of `--runs` runs, taken in turn):
  idle20   20 rows, none working                                  goal <= 0.02 s a minute
  idle200  200 rows, none working                                 goal <= 0.05 s a minute
  first    five working rows in their turn's first minute, whose
           subtitles tick each second (the turns start as the
           measurement does)                                      goal <= 0.2 s a minute
  after    five working rows past their first minute              goal <= 0.2 s a minute
  shell    20 rows, one of them in "shell": a stand-in agent ran
           the real hook with a shell-snapshot command running in
           its background (measured from a few seconds after the
           turn ended, so its first minute too)                   goal <= 0.2 s a minute
Before each measurement the machine is brought to at least `--processes` processes with
sleepers of our own, ended when the script ends. Each run starts the program on a scratch data
folder (see tests/e2e/xharness.py) without the view probe, lets it settle, then reads its user
and system CPU time from /proc/<pid>/stat before and after the measured span.
Build with -DCMAKE_BUILD_TYPE=Release first. Not run by CTest.
"""

import argparse
import os
import tempfile
import time

from hudbench import Crowd, ShellAgent, XSession, cpu_seconds, print_figure, process_count, top

CASES = {
    "idle20": ("20 rows, none working", 0.02),
    "idle200": ("200 rows, none working", 0.05),
    "first": ("five working rows, first minute", 0.2),
    "after": ("five working rows, after it", 0.2),
    "shell": ("one session in \"shell\"", 0.2),
}


def rows(x, count, working, since_ago):
    ids = []
    for i in range(count):
        now = time.time()
        state = "working" if i < working else "done"
        ids.append(x.live_session("row %d" % i, "/tmp/bench/p%d" % (i % 40), state=state, since=now - since_ago,
                                  updated=now - since_ago, turn_started=now - since_ago))
    return ids


def new_turns(x, ids):
    """The prompt of a new turn for each session: working from now on."""
    now = time.time()
    for sid in ids:
        record = x.read_session(sid)
        record.update(state="working", since=now, updated=now, turn_started=now, hook_event_name="UserPromptSubmit")
        x.write_session(record)


def measure(case, program, work, seconds, settle, crowd):
    with XSession(work, program) as x:
        if case == "idle20":
            rows(x, 20, 0, 60)
        elif case == "idle200":
            rows(x, 200, 0, 60)
        elif case == "first":
            ids = rows(x, 5, 0, 60)
        elif case == "after":
            rows(x, 5, 5, 120)
        elif case == "shell":
            rows(x, 19, 0, 60)
            ShellAgent(x, "/tmp/bench/shell")
        x.start(probe=False)  # the view probe would cost CPU of its own
        time.sleep(settle)
        processes = crowd.top_up()
        if case == "first":
            new_turns(x, ids)
        pid = x.app.pid
        start = cpu_seconds(pid)
        time.sleep(seconds)
        used = cpu_seconds(pid) - start
        x.assert_alive("the measurement")
        return used * 60.0 / seconds, processes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default=os.path.join(top, "build-release", "bin", "brindlecove"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--settle", type=float, default=5)
    ap.add_argument("--processes", type=int, default=500)
    ap.add_argument("--only", default=",".join(CASES))
    args = ap.parse_args()
    cases = [c for c in args.only.split(",") if c]
    work = tempfile.mkdtemp(prefix="hud-cpu-")
    figures = {c: [] for c in cases}
    least = None
    with Crowd(args.processes) as crowd:
        for run in range(args.runs):
            for case in cases:  # in turn, so that a busy spell of the machine falls on every case alike
                per_minute, processes = measure(case, args.program, os.path.join(work, case), args.seconds,
                                                args.settle, crowd)
                figures[case].append(per_minute)
                least = processes if least is None else min(least, processes)
    print("HUD CPU, s per minute; medians of %d runs of %g s; at least %d processes on the machine"
          % (args.runs, args.seconds, least))
    for case in cases:
        label, goal = CASES[case]
        print_figure(label, figures[case], "<= %.2f s/min" % goal, "s/min", goal)


if __name__ == "__main__":
    main()
