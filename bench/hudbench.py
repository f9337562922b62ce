"""What the HUD benchmarks share: the running program on its own Xvfb (tests/e2e/xharness.py),
a crowd of processes on the machine, stand-in agents that run the real hook, generated data
folders, and medians printed beside their goals."""

import ctypes
import json
import os
import signal
import statistics
import subprocess
import sys
import time
import uuid

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.normpath(os.path.join(here, ".."))
sys.path.insert(0, os.path.join(top, "tests", "e2e"))
from xharness import Failure, XSession  # noqa: E402,F401

HOOK = os.path.join(top, "src", "Brindlecove", "resources", "hooks", "report.sh")


def median(values):
    return statistics.median(values) if values else float("nan")


def process_count():
    return sum(1 for name in os.listdir("/proc") if name.isdigit())


def _end_with_parent():
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


class Crowd:
    """Sleeping processes of our own, enough that the machine runs at least `least` processes;
    topped up before each measurement (other processes come and go), all ended on close."""

    def __init__(self, least):
        self.least = least
        self.sleepers = []

    def __enter__(self):
        self.top_up()
        return self

    def __exit__(self, *_):
        self.close()
        return False

    def top_up(self):
        missing = self.least - process_count()
        for _ in range(max(0, missing + 20)):  # a margin for processes that end meanwhile
            self.sleepers.append(subprocess.Popen(["sleep", "3600"], stdin=subprocess.DEVNULL,
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                                  preexec_fn=_end_with_parent))
        return process_count()

    def close(self):
        for p in self.sleepers:
            if p.poll() is None:
                p.kill()
        for p in self.sleepers:
            p.wait()
        self.sleepers = []


def cpu_seconds(pid):
    """User and system CPU time of a process so far, from /proc/<pid>/stat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


class ShellAgent:
    """A stand-in Claude Code process (named `claude`) that runs the real hook for a prompt, starts
    a command through a shell snapshot in the background, as the agent's Bash tool does with
    run_in_background, and runs the hook for the turn's end: the hook finds the background child
    and writes the session in "shell". It then waits on its child, which sleeps for an hour."""

    def __init__(self, x, cwd):
        self.x = x
        self.sid = str(uuid.uuid4())
        folder = os.path.join(x.workdir, "agent-" + self.sid[:8])
        os.makedirs(os.path.join(folder, "shell-snapshots"))
        snapshot = os.path.join(folder, "shell-snapshots", "snapshot-bash.sh")
        open(snapshot, "w").close()
        events = []
        for name, extra in (("UserPromptSubmit", {"prompt": "run the server in the background"}), ("Stop", {})):
            path = os.path.join(folder, name + ".json")
            with open(path, "w") as f:
                json.dump(dict({"session_id": self.sid, "hook_event_name": name, "cwd": cwd}, **extra), f)
            events.append(path)
        program = os.path.join(folder, "claude")  # its process name is the agent's
        with open(program, "w") as f:
            f.write('#!/bin/bash\n'
                    'sh -c "$HUD_BENCH_HOOK" < "$1"\n'
                    "bash -c \"source '%s' && sleep 3600; true\" < /dev/null > /dev/null 2>&1 &\n"
                    'for _ in $(seq 500); do grep -q shell-snapshots "/proc/$!/cmdline" 2>/dev/null && break;'
                    ' sleep 0.01; done\n'
                    'sh -c "$HUD_BENCH_HOOK" < "$2"\n'
                    'wait\n' % snapshot)
        os.chmod(program, 0o755)
        self.process = x._spawn([program] + events, env=x.env(HUD_BENCH_HOOK="'%s' claude" % HOOK))
        x.wait_for(self.in_shell, "the hook to write the session in \"shell\"", timeout=60)

    def in_shell(self):
        try:
            record = self.x.read_session(self.sid)
        except (OSError, ValueError):
            return False
        return record.get("pid") == self.process.pid and record.get("state") == "shell"


def print_figure(label, runs, goal, unit, limit=None):
    """One figure: the median of its runs beside its goal (and each run)."""
    m = median(runs)
    verdict = "" if limit is None else ("met" if m <= limit else "MISSED")
    print("%-44s %8.3f %-8s goal %-18s %-6s runs %s" % (label, m, unit, goal, verdict,
                                                        " ".join("%.3f" % r for r in runs)), flush=True)
