#!/usr/bin/env python3
"""How late the running HUD's main thread gets, beside the floor of a Look, in the same run.

    bench/main_lateness.py [--build build-release] [--runs 5] [--seconds 60] [--only 30,1000]

At 30 live / 3,000 ended and at 1,000 live / 10,000 ended sessions (a third of the live ones,
50 at most, in "shell", each with a real child running a shell-snapshot command; the others'
process is one sleeper; 20 groups on the desk), the program runs on its own Xvfb (see
tests/e2e/xharness.py) with its lateness probe on (BRINDLECOVE_LATENESS_PROBE: a 10-ms timer on
the main thread, the largest lateness of each second written to a file). Once it has settled,
one live session's file is rewritten every second, as the hook does on each event, for
`--seconds` (the tool it runs and its `updated`); the figure is the largest lateness in that span. Beside it, bench_look_floor's
time for the same folder (one read and parse of each live file, one stat of each history file,
one read of each live pid's /proc stat, the shell children's pass), measured while the program
still runs. Goals: at most 16 ms at 30 / 3,000; at most 1.2x the floor at 1,000 / 10,000.
Medians of `--runs` runs. Each run also names what the engine handled in its largest gap (the
triggers and steps of the trace whose times fall in it; none: the HUD's own refresh or painting,
or the coalesced rebuild, which leave no trace line). Build with -DCMAKE_BUILD_TYPE=Release first. Not run by CTest.
"""

import argparse
import calendar
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

from hudbench import Failure, XSession, median, print_figure, top

SCALES = {"30": (30, 3000), "1000": (1000, 10000)}


def live_id(i):
    return "00000000-0000-4000-8000-%012d" % i


def ended_id(i):
    return "10000000-0000-4000-8000-%012d" % i


SINCE = time.time() - 3 * 3600  # the turns began long ago: the rows' times tick once a minute


def state_of(i, shell):
    return "shell" if shell else ["working", "waiting", "done", "working"][i % 4]


def live_record(i, pid, updated, shell, detail=None):
    record = {"session_id": live_id(i), "cwd": "/Users/dana/src/p%d" % (i % 40), "tty": "/dev/ttys%03d" % i,
              "state": state_of(i, shell), "since": SINCE + i, "started": SINCE - 600 + i, "updated": updated,
              "pid": pid, "agent": "claude" if i % 3 else "codex", "hook_event_name": "Stop" if shell else "PostToolUse"}
    if detail:
        record["detail"] = detail
    return record


def write_json(path, value):
    part = path + ".part"
    with open(part, "w") as f:
        json.dump(value, f)
    os.rename(part, path)


class World:
    """A migrated data folder in `x.hud` with `live` live and `ended` ended sessions."""

    def __init__(self, x, live, ended):
        self.x = x
        self.live = live
        self.shells = min(50, live // 3)
        self.pids = []
        holder = x.sleeper().pid
        now = time.time()
        for i in range(live):
            shell = i < self.shells
            pid = self.shell_agent(i).pid if shell else holder
            self.pids.append(pid)
            write_json(self.live_path(i), live_record(i, pid, now - 60, shell))
        for i in range(ended):
            write_json(os.path.join(x.hud, "history", ended_id(i) + ".json"),
                       {"session_id": ended_id(i), "cwd": "/Users/dana/src/p%d" % (i % 40),
                        "ended": 1714000000 + i, "end_reason": "process_gone", "agent": "claude"})
        order = [live_id(i) for i in range(live)]
        projects = [{"name": "P%d" % k, "places": ["desk"], "sessions": order[k * 10:(k + 1) * 10]}
                    for k in range(20)]
        state = os.path.join(x.hud, "state")
        os.makedirs(state, exist_ok=True)
        write_json(os.path.join(state, "ledger.json"),
                   {"version": 1, "closed": {"discarded": [], "hidden": [], "saved": []}, "places": {"seeded": True},
                    "projects": projects,
                    "sessions": {"flagged": [], "incinerated": [], "knownTitles": {}, "order": order, "seen": {}}})
        open(os.path.join(state, ".migrated-from-defaults"), "w").close()
        self.working = [i for i in range(self.shells, live) if state_of(i, False) == "working"]
        self.touches = 0

    def shell_agent(self, i):
        inner = "sleep 3600; : /tmp/shell-snapshots/snapshot-bash-%d.sh" % i
        return self.x._spawn(["/bin/sh", "-c", "sh -c '%s' & wait" % inner])

    def live_path(self, i):
        return os.path.join(self.x.hud, "sessions", live_id(i) + ".json")

    def touch(self):
        """The hook's next event for one working session: the tool it runs now, a new `updated`."""
        i = self.working[self.touches % len(self.working)]
        self.touches += 1
        write_json(self.live_path(i), live_record(i, self.pids[i], time.time(), False,
                                                  detail=("Bash", "Edit", "Read")[self.touches % 3]))


def probe_seconds(path, pid):
    try:
        with open(path) as f:
            j = json.load(f)
    except (OSError, ValueError):
        return []
    return j["seconds"] if j.get("pid") == pid else []


def trace_time(text):
    """Seconds since 1970 of a trace line's "2024-05-01T12:00:00.000Z"."""
    whole, _, rest = text.partition(".")
    return calendar.timegm(time.strptime(whole, "%Y-%m-%dT%H:%M:%S")) + float("0." + rest.rstrip("Z") or "0")


def handled_in(hud, ended_at, late_ms):
    """The triggers received and steps run between the start and the end of a gap, in the trace."""
    began = ended_at - (late_ms + 10) / 1000.0 - 0.005
    names = []
    for path in sorted(glob.glob(os.path.join(hud, "trace", "*.jsonl"))):
        with open(path, errors="replace") as f:
            for line in f:
                try:
                    entry = json.loads(line)
                except ValueError:
                    continue
                kind, body = next(iter(entry.items()))
                if kind not in ("received", "ran") or not isinstance(body, dict) or "at" not in body:
                    continue
                if not began <= trace_time(body["at"]) <= ended_at + 0.005:
                    continue
                name = body.get("trigger") if kind == "received" else body.get("step")
                data = body.get("data") or {}
                if name == "Look":
                    name += "(%s)" % data.get("why")
                elif name == "Scanned":
                    name += "(audit)" if data.get("audit") else ""
                names.append(name)
    return names


def measure(build, work, live, ended, seconds, settle):
    program = os.path.join(build, "bin", "brindlecove")
    with XSession(work, program) as x:
        world = World(x, live, ended)
        probe = os.path.join(x.workdir, "lateness.json")
        x.start(probe=False, env={"BRINDLECOVE_LATENESS_PROBE": probe})
        x.wait_for(lambda: len(probe_seconds(probe, x.app.pid)) >= 2, "the lateness probe's first seconds",
                   timeout=60)
        time.sleep(settle)
        start = time.time()
        next_change = start
        while time.time() < start + seconds:
            world.touch()
            next_change += 1.0
            time.sleep(max(0.0, next_change - time.time()))
        end = time.time()
        x.wait_for(lambda: any(s[0] >= end for s in probe_seconds(probe, x.app.pid)), "the probe's last second",
                   timeout=30)
        x.assert_alive("the measurement")
        spans = [s for s in probe_seconds(probe, x.app.pid) if start + 1.0 <= s[0] <= end]
        if not spans or sum(s[2] for s in spans) < seconds:  # the timer must have run all along
            raise Failure("the lateness probe reported %d seconds for %g s" % (len(spans), seconds))
        floor = subprocess.run([os.path.join(build, "bench", "bench_look_floor"), x.hud, "9"], capture_output=True,
                               text=True, check=True)
        worst = max(spans, key=lambda s: s[1])
        if len(worst) > 3:
            ran = handled_in(x.hud, worst[3], worst[1])
            print("    largest gap %.1f ms; the engine handled: %s" % (worst[1], " ".join(ran) or "nothing"), flush=True)
        return worst[1], float(floor.stdout.strip())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(top, "build-release"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--settle", type=float, default=10)
    ap.add_argument("--only", default=",".join(SCALES))
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="hud-lateness-")
    print("main thread: largest lateness of a 10-ms timer over %g s with a session file changing each second;"
          " medians of %d runs" % (args.seconds, args.runs), flush=True)
    for key in args.only.split(","):
        live, ended = SCALES[key]
        late, floors = [], []
        for _ in range(args.runs):
            l, f = measure(args.build, os.path.join(work, key), live, ended, args.seconds, args.settle)
            late.append(l)
            floors.append(f)
        label = "largest lateness %d / %d" % (live, ended)
        if live <= 30:
            print_figure(label, late, "<= 16 ms", "ms", 16.0)
        else:
            print_figure(label, late, "<= 1.2x floor", "ms", 1.2 * median(floors))
        print_figure("  the Look's floor %d / %d" % (live, ended), floors, "", "ms")
        print("  ratio to the floor %.2f" % (median(late) / median(floors) if median(floors) else float("nan")),
              flush=True)


if __name__ == "__main__":
    sys.exit(main())
