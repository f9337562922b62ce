#!/usr/bin/env python3
"""The cost figures, each beside its floor measured in the same run; medians of several runs.

    bench/cost.py [--build build-release] [--runs 5] [--only look,dump,hud,late] [--hud-seconds 60]

look  bench_LookAtScale, one process per scale and run (1,000 / 10,000 and 4,000 / 40,000):
      a Look's main-thread time beside the floor of its file and process work.
dump  `brindlecove --dump` on a fresh copy of a generated data folder (30 / 3,000, 1,000 /
      10,000, 1,000 / 100,000) beside bench_dump_floor (one thread listing, reading and parsing
      the same folders with nlohmann/json), with the peak memory above an empty folder's dump;
      then the growth of each figure from 3,000 to 100,000 ended beside 100,000/3,000 and its
      n log n.
hud   bench/hud_cpu.py: the running HUD's CPU per minute on Xvfb in five cases (long).
late  bench/main_lateness.py: the running HUD's main-thread lateness beside a Look's floor (long).

Build with -DCMAKE_BUILD_TYPE=Release first. Not run by CTest.
"""

import argparse
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.normpath(os.path.join(here, ".."))


def median(values):
    return statistics.median(values) if values else float("nan")


def row(label, program, floor, unit, goal):
    ratio = program / floor if floor else float("nan")
    print("%-44s program %9.2f %-4s floor %9.2f %-4s ratio %6.2f   goal %s" % (label, program, unit, floor, unit,
                                                                            ratio, goal))


# --- Look ---

def look(build, runs, scales):
    exe = os.path.join(build, "bench", "bench_LookAtScale")
    goals = {"Look_Unchanged": "<= 2x", "Look_UnchangedReload": "<= 2x", "Look_LiveChanged": "<= 2x",
             "Look_HistoryChanged": "<= 2x floor + 1 ms"}
    for live, ended in scales:
        figures = {}
        for _ in range(runs):
            out = subprocess.run([exe, "--live=%d" % live, "--ended=%d" % ended, "--iterations=20",
                                  "--benchmark_format=json"], capture_output=True, text=True)
            if out.returncode != 0:
                print("bench_LookAtScale failed at %d / %d:\n%s" % (live, ended, out.stderr), file=sys.stderr)
                sys.exit(1)
            for b in json.loads(out.stdout)["benchmarks"]:
                name = b["name"].split("/")[0]
                figures.setdefault(name, []).append((b["real_time"], b["floor_ms"]))
        for name, pairs in figures.items():
            row("%s %d / %d" % (name, live, ended), median([p for p, _ in pairs]), median([f for _, f in pairs]),
                "ms", goals.get(name, ""))


# --- Dump ---

def make_folder(root, live, ended):
    for d in ("sessions", "history", "state", "home", "config"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    order = []
    for i in range(live):
        sid = "00000000-0000-4000-8000-%012d" % i
        order.append(sid)
        rec = {"session_id": sid, "cwd": "/Users/dana/src/p%d" % (i % 40), "tty": "/dev/ttys%03d" % i,
               "state": ["working", "waiting", "done", "shell"][i % 4], "since": 1714564800 + i,
               "started": 1714560000 + i, "updated": 1714564800 + i, "agent": "claude" if i % 3 else "codex"}
        with open(os.path.join(root, "sessions", sid + ".json"), "w") as f:
            json.dump(rec, f)
    for i in range(ended):
        sid = "10000000-0000-4000-8000-%012d" % i
        rec = {"session_id": sid, "cwd": "/Users/dana/src/p%d" % (i % 40), "ended": 1714000000 + i,
               "end_reason": "process_gone", "agent": "claude"}
        with open(os.path.join(root, "history", sid + ".json"), "w") as f:
            json.dump(rec, f)
    projects = [{"name": "P%d" % k, "places": [], "sessions": order[k * 10:(k + 1) * 10]} for k in range(20)]
    ledger = {"version": 1, "closed": {"discarded": [], "hidden": [], "saved": []}, "places": {"seeded": True},
              "projects": projects,
              "sessions": {"flagged": [], "incinerated": [], "knownTitles": {}, "order": order, "seen": {}}}
    with open(os.path.join(root, "state", "ledger.json"), "w") as f:
        json.dump(ledger, f)
    open(os.path.join(root, "state", ".migrated-from-defaults"), "w").close()


def timed(argv, env=None):
    """Wall seconds and peak resident KiB of one run (GNU time's %M)."""
    with tempfile.NamedTemporaryFile(mode="r") as mem:
        start = time.monotonic()
        out = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", mem.name] + argv, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        took = time.monotonic() - start
        if out.returncode != 0:
            print("%s failed: %s" % (argv, out.stderr.decode(errors="replace")), file=sys.stderr)
            sys.exit(1)
        return took, int(mem.read().strip().splitlines()[-1])


def dump_env(root):
    env = dict(os.environ)
    env.update(HUD_ROOT=root, HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"))
    return env


def dump(build, runs, scales):
    program = os.path.join(build, "bin", "brindlecove")
    floor = os.path.join(build, "bench", "bench_dump_floor")
    work = tempfile.mkdtemp(prefix="bc-cost-dump-")
    try:
        empty = os.path.join(work, "empty")
        make_folder(empty, 0, 0)
        results = {}
        for live, ended in scales:
            template = os.path.join(work, "t-%d-%d" % (live, ended))
            make_folder(template, live, ended)
            d_times, f_times, e_times, d_mem, e_mem = [], [], [], [], []
            for _ in range(runs):
                t, m = timed([program, "--dump"], dump_env(empty))
                e_times.append(t)
                e_mem.append(m)
                run = os.path.join(work, "run")
                shutil.rmtree(run, ignore_errors=True)
                shutil.copytree(template, run, symlinks=True)
                f_times.append(timed([floor, run])[0])
                shutil.rmtree(run)
                shutil.copytree(template, run, symlinks=True)
                t, m = timed([program, "--dump"], dump_env(run))
                d_times.append(t)
                d_mem.append(m)
            shutil.rmtree(template)
            results[(live, ended)] = (median(d_times), median(f_times), median(e_times),
                                      median(d_mem) - median(e_mem))
            d, f, e, mem = results[(live, ended)]
            label = "--dump %d / %d" % (live, ended)
            row(label, d * 1000, f * 1000, "ms", "<= 1.5x")
            row(label + " above empty dump", (d - e) * 1000, f * 1000, "ms", "<= 1.5x")
            goal = "10 MB" if ended <= 10000 else "120 MB"
            print("%-44s memory above an empty folder's dump %7.1f MB   goal <= %s" % (label, mem / 1024, goal))
        small = [k for k in results if k[1] == 3000]
        large = [k for k in results if k[1] == 100000]
        if small and large:
            s, l = results[small[0]], results[large[0]]
            n = 100000 / 3000
            nlogn = (100000 * math.log(100000)) / (3000 * math.log(3000))
            print("growth 3,000 -> 100,000 ended (%d -> %d live): dump %.1f, floor %.1f, memory %.1f;"
                  " ended ratio %.1f, n log n %.1f" % (small[0][0], large[0][0], l[0] / s[0], l[1] / s[1],
                                                       l[3] / max(s[3], 1), n, nlogn))
    finally:
        shutil.rmtree(work, ignore_errors=True)


# --- HUD ---

def hud(build, runs, seconds):
    subprocess.run([sys.executable, os.path.join(here, "hud_cpu.py"), "--program",
                    os.path.join(build, "bin", "brindlecove"), "--runs", str(runs), "--seconds", str(seconds)],
                   check=False)


def lateness(build, runs, seconds):
    subprocess.run([sys.executable, os.path.join(here, "main_lateness.py"), "--build", build, "--runs", str(runs),
                    "--seconds", str(seconds)], check=False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(top, "build-release"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", default="look,dump")
    ap.add_argument("--hud-seconds", type=float, default=60)
    args = ap.parse_args()
    parts = set(args.only.split(","))
    print("medians of %d runs; build %s" % (args.runs, args.build))
    if "look" in parts:
        look(args.build, args.runs, [(1000, 10000), (4000, 40000)])
    if "dump" in parts:
        dump(args.build, args.runs, [(30, 3000), (1000, 10000), (1000, 100000)])
    if "hud" in parts:
        hud(args.build, args.runs, args.hud_seconds)
    if "late" in parts:
        lateness(args.build, args.runs, args.hud_seconds)


if __name__ == "__main__":
    main()
