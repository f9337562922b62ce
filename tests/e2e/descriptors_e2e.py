#!/usr/bin/env python3
"""End-to-end scenarios of the program and its descriptor limit on a real X server.

    descriptors_e2e.py <program> <scenario> <work folder>

Like hud_e2e.py (whose harness they share): more live sessions than the
program has descriptors, their files written by the real hook for stand-in
agent processes; and the limit the program runs with beside the one a child
it starts gets.
"""

import json
import os
import resource
import signal
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hud_e2e import row_of  # noqa: E402
from xharness import Failure, Skip, run_scenario  # noqa: E402

HOOK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "Brindlecove", "resources",
                    "hooks", "report.sh")


class Agents:
    """Stand-in Claude Code processes: each runs the real hook for its events the way the agent
    does (`sh -c <command>`, the event on standard input), then stays until it is ended. The hook
    writes the session files and names the stand-in's process as the session's."""

    def __init__(self, x):
        self.x = x
        self.folder = os.path.join(x.workdir, "agents")
        os.makedirs(self.folder, exist_ok=True)
        self.program = os.path.join(self.folder, "claude")  # its process name is the agent's
        with open(self.program, "w") as f:
            f.write('#!/bin/bash\nfor event in "$@"; do sh -c "$HUD_E2E_HOOK" < "$event"; done\nexec sleep 3600\n')
        os.chmod(self.program, 0o755)
        self.running = {}  # session id -> its agent

    def start(self, count, batch=10):
        """`count` new sessions, a batch at a time; their ids, once the hook has written each."""
        ids = []
        while len(ids) < count:
            started = [self._one() for _ in range(min(batch, count - len(ids)))]
            self.x.wait_for(lambda: all(self.written(sid) for sid in started),
                            "the hook to write %d sessions" % len(started), timeout=60)
            ids += started
        return ids

    def _one(self):
        sid = str(uuid.uuid4())
        events = []
        for name, extra in (("UserPromptSubmit", {"prompt": "look at the tests"}), ("Stop", {})):
            path = os.path.join(self.folder, "%s-%s.json" % (sid, name))
            with open(path, "w") as f:
                json.dump(dict({"session_id": sid, "hook_event_name": name, "cwd": "/tmp/e2e/many"}, **extra), f)
            events.append(path)
        self.running[sid] = self.x._spawn([self.program] + events,
                                          env=self.x.env(HUD_E2E_HOOK="'%s' claude" % HOOK))
        return sid

    def written(self, sid):
        try:
            record = self.x.read_session(sid)
        except (OSError, ValueError):
            return False
        return record.get("pid") == self.running[sid].pid and record.get("state") == "done"

    def end(self, sid):
        agent = self.running.pop(sid)
        os.killpg(agent.pid, signal.SIGKILL)
        agent.wait()  # reaped: gone from the process table


def descriptor_limits(pid):
    """(soft, hard) limit on open descriptors of a running process."""
    with open("/proc/%d/limits" % pid) as f:
        for line in f:
            if line.startswith("Max open files"):
                soft, hard = line.split()[3:5]
                return int(soft), int(hard)
    raise Failure("no descriptor limit in /proc/%d/limits" % pid)


def archived(x, sid):
    return (os.path.exists(os.path.join(x.hud, "history", sid + ".json"))
            and not os.path.exists(os.path.join(x.hud, "sessions", sid + ".json")))


def many_sessions(x):
    """More live sessions than descriptors: 100 of them under a limit of 64, soft and hard (so it
    cannot be raised). Ended sessions are still archived and new ones still show."""
    agents = Agents(x)
    ids = agents.start(100)
    x.start(descriptors=(64, 64))
    assert descriptor_limits(x.app.pid) == (64, 64), descriptor_limits(x.app.pid)
    x.wait_for(lambda: all(row_of(x, sid) for sid in ids), "a row for each of the 100 sessions", timeout=30)

    ended = ids[::10]
    for sid in ended:
        agents.end(sid)
    x.wait_for(lambda: all(archived(x, sid) for sid in ended), "the ended sessions to be archived", timeout=30)
    x.assert_alive("archiving under the descriptor limit")

    fresh = agents.start(3)
    x.wait_for(lambda: all(row_of(x, sid) for sid in fresh), "rows for the new sessions", timeout=30)
    agents.end(fresh[0])
    x.wait_for(lambda: archived(x, fresh[0]), "a new session that ended to be archived", timeout=30)
    assert "too many open files" not in x.log().lower(), x.log()
    assert all(os.path.exists(os.path.join(x.hud, "sessions", sid + ".json")) for sid in agents.running)


def child_descriptor_limit(x):
    """The program runs with its soft descriptor limit raised to the hard one, while a child it
    starts (the session log's python3, at start) gets the soft limit the program was given."""
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    given = min(256, hard // 2)
    if given < 64:
        raise Skip("a hard descriptor limit of %d leaves no room to raise one" % hard)
    wrapped = os.path.join(x.workdir, "wrapped")
    os.makedirs(wrapped)
    seen = os.path.join(x.workdir, "child-limits")
    with open(os.path.join(wrapped, "python3"), "w") as f:
        f.write("#!/bin/sh\nulimit -Sn >> '%s'\nexec /usr/bin/python3 \"$@\"\n" % seen)
    os.chmod(os.path.join(wrapped, "python3"), 0o755)
    x.start(env={"PATH": wrapped + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")}, descriptors=(given, hard))

    assert descriptor_limits(x.app.pid) == (hard, hard), descriptor_limits(x.app.pid)
    x.wait_for(lambda: os.path.exists(seen), "a child of the program to start")
    with open(seen) as f:
        limits = f.read().split()
    assert limits and all(limit == str(given) for limit in limits), (given, limits)


SCENARIOS = {f.__name__: f for f in (many_sessions, child_descriptor_limit)}


if __name__ == "__main__":
    sys.exit(run_scenario(sys.argv, SCENARIOS))
