#!/usr/bin/env python3
"""End-to-end scenarios of the HUD fed by the real hook from stand-in agent processes.

    agents_e2e.py <program> <scenario> <work folder>

Like hud_e2e.py (whose harness they share), but the session files are written
by the hook itself, run the way the agents run it, for processes named as the
agents' own are (a version-named native build, codex), with transcripts cut
from real ones.
"""

import json
import os
import re
import shutil
import signal
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hud_e2e import open_menu, row_of  # noqa: E402
from views_e2e import SETUP_TITLE, choose_in_menus, open_panel_menu, windows_with  # noqa: E402
from xharness import centre, run_scenario  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
HOOK = os.path.join(HERE, "..", "..", "src", "Brindlecove", "resources", "hooks", "report.sh")
FIXTURES = os.path.join(HERE, "fixtures")

# Runs the hook for each event file named on its channel, as the agent runs its hooks
# (`sh -c <command>`, the event on standard input), and stays until it is ended.
STAND_IN = '#!/bin/bash\nexec 3<>"$1"\nwhile read -r event <&3; do sh -c "$HUD_E2E_HOOK" < "$event"; done\n'


class StandIn:
    """A stand-in agent process called `name` (its process name is the program's file name)."""

    def __init__(self, x, name, agent="claude"):
        self.x = x
        self.folder = os.path.join(x.workdir, "agents", name)
        os.makedirs(self.folder)
        self.channel = os.path.join(self.folder, "events")
        os.mkfifo(self.channel)
        program = os.path.join(self.folder, name)
        with open(program, "w") as f:
            f.write(STAND_IN)
        os.chmod(program, 0o755)
        self.process = x._spawn([program, self.channel], env=x.env(HUD_E2E_HOOK="'%s' %s" % (HOOK, agent)))
        self.sent = 0

    def send(self, event):
        self.sent += 1
        path = os.path.join(self.folder, "%d-%s.json" % (self.sent, event["hook_event_name"]))
        with open(path, "w") as f:
            json.dump(event, f)
        with open(self.channel, "w") as f:
            f.write(path + "\n")

    def kill(self):
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()


def claude_transcript(x, sid, cwd, fixture):
    """The fixture as the session's transcript, where Claude Code keeps it."""
    folder = os.path.join(x.workdir, "home", ".claude", "projects", re.sub(r"[^A-Za-z0-9]", "-", cwd))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, sid + ".jsonl")
    shutil.copy(os.path.join(FIXTURES, fixture), path)
    return path


def codex_rollout(x, fixture):
    """The fixture as a rollout where Codex keeps it; its id from its first line."""
    with open(os.path.join(FIXTURES, fixture)) as f:
        meta = json.loads(f.readline())["payload"]
    day = meta["timestamp"][:10].split("-")
    folder = os.path.join(x.workdir, "home", ".codex", "sessions", *day)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "rollout-%s-%s.jsonl" % (meta["timestamp"][:19].replace(":", "-"), meta["id"]))
    shutil.copy(os.path.join(FIXTURES, fixture), path)
    return meta["id"], path


def one_turn(agent, common, prompt, codex=False):
    """A session's start (which, as in real payloads, may come without `cwd`), one prompt and its end."""
    extra = {"model": "gpt-5.3-codex", "turn_id": "turn-1"} if codex else {}
    start = {k: v for k, v in common.items() if k != "cwd"}
    agent.send(dict(start, hook_event_name="SessionStart", source="startup", **extra))
    agent.send(dict(common, hook_event_name="UserPromptSubmit", prompt=prompt, **extra))
    agent.send(dict(common, hook_event_name="Stop", stop_hook_active=False, last_assistant_message="Done.",
                    **extra))


def written(x, sid, agent, state):
    """The hook wrote the session in `state` for the agent (a `StandIn`, or its process)."""
    try:
        record = x.read_session(sid)
    except (OSError, ValueError):
        return False
    process = getattr(agent, "process", agent)
    return record.get("pid") == process.pid and record.get("state") == state


def row_says(x, sid, text):
    row = row_of(x, sid)
    if not row:
        return False
    top, height = row["rect"][1], row["rect"][3]
    return any(w.get("text") == text and top <= w["rect"][1] < top + height
               for w in x.widgets(x.panel()) if w.get("class") == "QLabel")


def alert_saying(x, message):
    for w in x.windows():
        if w.get("class") == "QMessageBox" and any(p.get("text") == message for p in w.get("widgets", [])):
            return w
    return None


def dismissed(x, alert):
    ok = next(p for p in alert["widgets"] if p.get("class") == "QPushButton" and p.get("text") == "OK")
    x.click(centre(ok))
    x.wait_for(lambda: not any(w.get("class") == "QMessageBox" for w in x.windows()), "the alert to close")


# The desktop's opener where nothing is set up to open anything (as xdg-open answers then); it
# notes what it was handed in the file named by OPENED.
NO_OPENER = ("#!/bin/sh\necho \"$1\" >> \"$OPENED\"\n"
             "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n")


def handed_to_opener(x):
    try:
        with open(os.path.join(x.workdir, "opened")) as f:
            return f.read().splitlines()
    except OSError:
        return []


def nothing_reopens_here(x):
    """Where no terminal can be driven and nothing opens the Codex app's links or the session log's
    page, an undo that would reopen the session it closed, a click on a running Codex app chat, its
    Resume once it ended, and the Session log each say why nothing opens; no row is left
    "resuming…" and the setup window does not come up instead."""
    tools = os.path.join(x.workdir, "tools")
    os.makedirs(tools)
    with open(os.path.join(tools, "xdg-open"), "w") as f:
        f.write(NO_OPENER)
    os.chmod(os.path.join(tools, "xdg-open"), 0o755)
    native = StandIn(x, "2.1.201")
    sid = str(uuid.uuid4())
    cwd = os.path.join(x.workdir, "projects", "spotter")
    os.makedirs(cwd)
    one_turn(native, {"session_id": sid, "cwd": cwd, "permission_mode": "default",
                      "transcript_path": claude_transcript(x, sid, cwd, "claude-last-turn.jsonl")}, "delete js")
    # Codex run without a terminal (the app, an editor's extension) is the Codex app's.
    codex = StandIn(x, "codex", agent="codex")
    chat, rollout = codex_rollout(x, "codex-app-rollout.jsonl")
    one_turn(codex, {"session_id": chat, "cwd": cwd, "permission_mode": "default", "transcript_path": rollout},
             "fix the build", codex=True)
    x.wait_for(lambda: written(x, sid, native, "done") and written(x, chat, codex, "done"),
               "the hook to write both sessions")
    assert x.read_session(chat)["agent"] == "codex-app", x.read_session(chat)
    x.start(env={"PATH": tools + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                 "OPENED": os.path.join(x.workdir, "opened")})
    x.wait_for(lambda: row_of(x, sid) and row_of(x, chat), "both rows")
    page = os.path.join(x.hud, "sessions.html")

    def session_log():
        """The Session log's page: the script writes it, and nothing here opens it."""
        before = handed_to_opener(x).count(page)
        open_panel_menu(x)
        choose_in_menus(x, ["Session log"])
        alert = x.wait_for(lambda: alert_saying(x, "Brindlecove can't open the session log on this computer"),
                           "the alert that nothing opens the session log here")
        assert any(page in p.get("text", "") for p in alert["widgets"]), "the alert does not say where the page is"
        assert handed_to_opener(x).count(page) == before + 1, handed_to_opener(x)
        dismissed(x, alert)
    session_log()

    # A click on the running chat's row would bring it forward in the Codex app. The chat ends while
    # the alert is up, so its row goes (to the ended ones) before the alert is answered.
    x.click(centre(row_of(x, chat)))
    alert = x.wait_for(lambda: alert_saying(x, "Brindlecove can't open the Codex app on this computer"),
                       "the alert that the running chat does not come forward here")
    codex.kill()
    x.wait_for(lambda: os.path.exists(os.path.join(x.hud, "history", chat + ".json")), "the chat to be archived")
    x.wait_for(lambda: x.widget(name="resume", window=x.panel()), "the ended chat's row")
    dismissed(x, alert)
    x.assert_alive("the click on the chat")

    # Into the Drawer: the session is closed (its agent ends). Undo would reopen it in a terminal.
    tall = x.panel()["rect"][3]
    open_menu(x, sid)
    choose_in_menus(x, ["Move to", "Drawer"])
    # The offer sits below the panel, which grows shorter a moment later as the row leaves: it is
    # clicked where it is once the panel has.
    undo = x.wait_for(lambda: x.panel()["rect"][3] < tall and x.widget(name="undo", window=x.panel()),
                      "the undo offer below the shorter panel")
    x.click(centre(undo))
    alert = x.wait_for(lambda: alert_saying(x, "Brindlecove can't open a terminal on this computer"),
                       "the alert that no terminal opens here")
    assert not windows_with(x, SETUP_TITLE), "the setup window came up"
    assert not row_says(x, sid, "resuming\u2026"), "the session shows as resuming"
    dismissed(x, alert)
    x.assert_alive("the undo")

    # The ended chat's Resume would open a codex:// link nothing here opens.
    def resume_button():
        row = row_of(x, chat)
        if not row:
            return None
        top, height = row["rect"][1], row["rect"][3]
        return next((w for w in x.widgets(x.panel())
                     if w.get("name") == "resume" and top <= w["rect"][1] < top + height), None)
    x.click(centre(x.wait_for(resume_button, "the chat's Resume button")))
    alert = x.wait_for(lambda: alert_saying(x, "Brindlecove can't open the Codex app on this computer"),
                       "the alert that the Codex app does not open here")
    assert not row_says(x, chat, "resuming\u2026"), "the chat shows as resuming"
    dismissed(x, alert)
    x.assert_alive("the chat's resume")

    # Each of those said why nothing opened and handed nothing to the opener: only the Session
    # log's page, opened again last of all, was handed over.
    session_log()
    assert handed_to_opener(x) == [page, page], handed_to_opener(x)


def row_shows(x, sid, part):
    row = row_of(x, sid)
    if not row:
        return False
    top, height = row["rect"][1], row["rect"][3]
    return any(part in (w.get("text") or "") and top <= w["rect"][1] < top + height
               for w in x.widgets(x.panel()) if w.get("class") == "QLabel")


def shell_settles_when_its_command_ends(x):
    """A Claude Code session whose turn ended while a command it started in the background still
    runs is in "shell"; once that command ends it is done at the next look, not at the minute's
    safety scan (no terminal's tab title says so here)."""
    x.start()
    folder = os.path.join(x.workdir, "agents", "claude")
    os.makedirs(os.path.join(folder, "shell-snapshots"))
    snapshot = os.path.join(folder, "shell-snapshots", "snapshot-bash-1.sh")
    open(snapshot, "w").close()
    gate = os.path.join(folder, "gate")  # the background command runs until this is written
    os.mkfifo(gate)
    quiet = os.path.join(folder, "quiet")  # never written: the agent waits on it once the command ended
    os.mkfifo(quiet)
    sid = str(uuid.uuid4())
    cwd = os.path.join(x.workdir, "projects", "server")
    os.makedirs(cwd)
    events = []
    for name, extra in (("UserPromptSubmit", {"prompt": "run the dev server in the background"}),
                        ("Stop", {"stop_hook_active": False, "last_assistant_message": "It runs."})):
        path = os.path.join(folder, name + ".json")
        with open(path, "w") as f:
            json.dump(dict({"session_id": sid, "hook_event_name": name, "cwd": cwd,
                            "permission_mode": "default"}, **extra), f)
        events.append(path)
    # As the agent's Bash tool runs a command in the background: through a shell snapshot, as a
    # direct child of the agent's process.
    program = os.path.join(folder, "claude")
    with open(program, "w") as f:
        f.write('#!/bin/bash\n'
                'sh -c "$HUD_E2E_HOOK" < "$1"\n'
                "bash -c \"source '%s' && read -r _ < '%s'; true\" < /dev/null > /dev/null 2>&1 &\n"
                'for _ in $(seq 500); do grep -q shell-snapshots "/proc/$!/cmdline" 2>/dev/null && break;'
                ' sleep 0.01; done\n'
                'sh -c "$HUD_E2E_HOOK" < "$2"\n'
                'wait\n'
                "read -r _ < '%s'\n" % (snapshot, gate, quiet))
    os.chmod(program, 0o755)
    agent = x._spawn([program] + events, env=x.env(HUD_E2E_HOOK="'%s' claude" % HOOK))
    x.wait_for(lambda: written(x, sid, agent, "shell"),
               "the hook to write the session in \"shell\"")
    x.wait_for(lambda: row_shows(x, sid, "shell running"), "the row in \"shell\"")

    with open(gate, "w") as f:  # the background command ends
        f.write("done\n")
    x.wait_for(lambda: x.read_session(sid).get("state") == "done" and not row_shows(x, sid, "shell running"),
               "the session to settle once its command ended", timeout=20)
    assert agent.poll() is None, "the agent ended"
    x.assert_alive("the settle")


SCENARIOS = {f.__name__: f for f in (nothing_reopens_here, shell_settles_when_its_command_ends)}


if __name__ == "__main__":
    sys.exit(run_scenario(sys.argv, SCENARIOS, tools=("Xvfb", "xdotool", "openbox", "xwininfo", "xwd")))
