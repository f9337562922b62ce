#!/usr/bin/env python3
"""End-to-end scenarios of the HUD on a real X server.

    hud_e2e.py <program> <scenario> <work folder>

Each scenario starts its own X server, window manager and program (see
xharness.py), drives the HUD with the pointer and keys, checks what the
program wrote to its data folder, and checks after each step that the
program still runs. Exit status 0 when the scenario holds.
"""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, Skip, centre, run_scenario  # noqa: E402,F401 (Skip is used by the other scripts)


def rows(x):
    return [w for w in x.widgets(x.panel()) if w.get("class") == "brindlecove::SessionRow"]


def row_of(x, sid):
    return x.widget(name="row-" + sid, window=x.panel())


def label_in(x, text):
    return x.widget(text=text, cls="QLabel", window=x.panel())


def seed(x, loose=2, grouped=1, group="Alpha"):
    """A few live sessions, whose pids are the test's own; the first `grouped` are in `group`."""
    ids = [x.live_session("s%d" % i, "/tmp/e2e/proj%d" % i) for i in range(loose + grouped)]
    x.write_ledger({
        "closed": {"discarded": [], "hidden": [], "saved": []},
        "places": {"seeded": True},
        "projects": [{"name": group, "places": [], "sessions": ids[:grouped]}],
        "sessions": {"flagged": [], "incinerated": [], "knownTitles": {}, "order": ids, "seen": {}},
        "version": 1,
    })
    return ids


def group_of(x, sid):
    for p in x.ledger().get("projects", []):
        if sid in p.get("sessions", []):
            return p["name"]
    return None


def open_menu(x, sid):
    x.click(centre(row_of(x, sid)), button=3)
    return x.wait_for(x.menu, "the row's menu")


def choose(x, text):
    item = x.wait_for(lambda: x.menu_item(text), "the menu item " + text)
    x.click(centre(item))
    x.wait_for(lambda: x.menu() is None, "the menu to close")


# ---- scenarios

def drag_to_group(x):
    ids = seed(x)
    x.start()
    loose = ids[2]
    header = x.wait_for(lambda: label_in(x, "Alpha"), "the Alpha group header")
    x.wait_for(lambda: row_of(x, loose), "the loose row")
    x.drag(centre(row_of(x, loose)), centre(header))
    x.assert_alive("the drag onto the group header")
    x.wait_for(lambda: group_of(x, loose) == "Alpha", "the row to join Alpha in the state files")
    x.assert_alive("after the drop")


def menu_while_offer_expires(x):
    ids = seed(x, loose=3, grouped=0)
    x.start()
    x.wait_for(lambda: all(row_of(x, i) for i in ids), "the rows")
    open_menu(x, ids[0])
    choose(x, "Eject \u23CF")
    x.assert_alive("eject")
    x.wait_for(lambda: row_of(x, ids[0]) is None, "the ejected row to go")
    x.wait_for(lambda: x.widget(name="offerLabel", window=x.panel()), "the undo offer")
    open_menu(x, ids[1])
    # The undo offer expires while the menu is open.
    x.wait_for(lambda: x.widget(name="offerLabel", window=x.panel()) is None, "the undo offer to expire")
    assert x.menu() is not None, "the menu closed as the offer expired"
    x.assert_alive("the offer expiring under an open menu")
    choose(x, "Mark unread")
    x.assert_alive("choosing after the wait")
    x.wait_for(lambda: ids[1] in x.ledger().get("sessions", {}).get("flagged", []), "the row to be flagged")


def rename_while_file_changes(x):
    ids = seed(x, loose=2, grouped=0)
    x.start()
    sid = ids[0]
    x.wait_for(lambda: row_of(x, sid), "the row")
    open_menu(x, sid)
    choose(x, "Rename\u2026")
    field = x.wait_for(lambda: x.widget(cls="QLineEdit"), "the name prompt")
    record = x.read_session(sid)
    record.update({"state": "working", "since": time.time(), "updated": time.time(), "hook_event_name": "UserPromptSubmit"})
    x.write_session(record)

    def row_says_working():
        row = row_of(x, sid)
        if not row:
            return False
        top, height = row["rect"][1], row["rect"][3]
        return any(" working " in w.get("text", "") and top <= w["rect"][1] < top + height
                   for w in x.widgets(x.panel()) if w.get("class") == "QLabel")
    # The folder watch sees the change while the prompt is up.
    x.wait_for(row_says_working, "the row to show the rewritten state under the prompt")
    assert x.widget(cls="QLineEdit"), "the name prompt went as the file changed"
    x.assert_alive("a session file rewritten under the prompt")
    x.click(centre(field))
    x.key("ctrl+a")
    x.xdotool("type", "--delay", "20", "Renamed here")
    x.key("Return")
    x.assert_alive("the rename")
    x.wait_for(lambda: label_in(x, "Renamed here"), "the new name on the row")


def swipe_to_bin(x):
    ids = seed(x, loose=2, grouped=0)
    x.start()
    sid = ids[0]
    row = x.wait_for(lambda: row_of(x, sid), "the row")
    x.move(centre(row))
    # One run of three clicks, well within the pause that ends a phase-less gesture.
    x.xdotool("click", "--repeat", 3, "--delay", 30, 6)
    button = x.wait_for(lambda: x.widget(text="Eject \u23CF", cls="QPushButton", window=x.panel()),
                        "the revealed eject button")
    x.assert_alive("the swipe")
    x.click(centre(button))
    x.assert_alive("the eject button")

    def in_bin():
        places = x.ledger().get("places", {})
        return sid in json.dumps(places.get("bin", places))
    x.wait_for(lambda: row_of(x, sid) is None, "the row to leave the Desk")
    x.wait_for(in_bin, "the session to land in the Bin")


def drag_panel(x):
    ids = seed(x, loose=1, grouped=0)
    x.start()
    x.wait_for(lambda: row_of(x, ids[0]), "the row")
    before = x.panel()["rect"]
    # The header's empty stretch, just left of the eye button.
    header = x.widget(name="header", window=x.panel())
    eye = x.widget(name="eye", window=x.panel())
    grab = (eye["rect"][0] - 20, header["rect"][1] + header["rect"][3] // 2)
    end = (grab[0] - 300, grab[1] + 200)

    def moved():
        rect = (x.panel() or {}).get("rect", before)
        return rect if rect[:2] != before[:2] else None
    # The program hands the drag to the window manager once the pointer has gone past the drag
    # distance; the program hears where the window went once the drag ends, the X server at once.
    window = x.window_shown()
    placed = x.geometry(window)
    x.system_drag(grab, end, "the panel drag", lead=(grab[0] - 24, grab[1] + 16),
                  until=lambda: x.geometry(window)[:2] != placed[:2])
    x.assert_alive("the panel drag")
    x.wait_for(moved, "the panel to move")
    # The frame is saved once the panel rests: where the program last put it.
    defaults = os.path.join(x.workdir, "config", "brindlecove", "defaults", "app.brindlecoveapp.json")

    def saved():
        try:
            with open(defaults) as f:
                frame = json.load(f).get("NSWindow Frame Brindlecove", "")
        except (OSError, ValueError):
            return False
        rect = moved()
        return rect is not None and frame.split()[:2] == [str(rect[0]), str(rect[1])]
    x.wait_for(saved, "the moved frame to be saved")
    x.assert_alive("after the move")


def hot_keys(x):
    seed(x, loose=1, grouped=0)
    x.start()
    x.wait_for(x.hot_keys_offered, "the hot keys to be grabbed")
    tall = x.panel()["rect"]
    # Ctrl+Alt+Super+M: the panel folds to its stub.
    x.key("ctrl+alt+super+m")
    x.wait_for(lambda: x.panel() and x.panel()["rect"][3] < tall[3], "the panel to fold to its stub")
    x.key("ctrl+alt+super+m")
    x.wait_for(lambda: x.panel() and x.panel()["rect"][3] == tall[3], "the panel to unfold")
    assert "couldn't register" not in x.log(), x.log()

    # A second copy on the same display (a separate runtime folder, so both run):
    # the first holds every key, so each of the second's grabs is refused.
    other = os.path.join(x.workdir, "other")
    for sub in ("home", "config", "runtime", "hud/sessions"):
        os.makedirs(os.path.join(other, sub), mode=0o700, exist_ok=True)
    env = x.env(HOME=os.path.join(other, "home"), XDG_CONFIG_HOME=os.path.join(other, "config"),
                XDG_RUNTIME_DIR=os.path.join(other, "runtime"), HUD_ROOT=os.path.join(other, "hud"))
    second = x._spawn([x.program], env=env, log="second.log")
    x.wait_for(lambda: x.log("second.log").count("couldn't register a hot key (10)") == 4,
               "the second copy's four refusals")
    assert x.alive(second), x.log("second.log")
    x.assert_alive("a second copy refused the keys")
    # The first copy still answers its keys.
    x.key("ctrl+alt+super+m")
    x.wait_for(lambda: x.panel() and x.panel()["rect"][3] < tall[3], "the first copy to fold again")


def every_desktop(x):
    seed(x, loose=1, grouped=0)
    x.start()
    count = x.run(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"]).stdout.split("=")[-1].strip()
    if not count.isdigit() or int(count) < 2:
        raise Failure("the window manager offers no second desktop: " + count)
    for desktop in (1, 0, int(count) - 1):
        x.xdotool("set_desktop", desktop)
        x.wait_for(lambda: x.run(["xprop", "-root", "_NET_CURRENT_DESKTOP"]).stdout.split("=")[-1].strip()
                   == str(desktop), "desktop %d" % desktop)
        x.wait_for(x.window_shown, "the HUD on desktop %d" % desktop)
        x.assert_alive("switching to desktop %d" % desktop)
    # The panel's child windows go where it goes: the show button of invisible mode.
    def mapped():
        r = x.run(["xdotool", "search", "--onlyvisible", "--pid", str(x.app.pid), "."], check=False)
        return r.stdout.split()
    alone = len(mapped())
    x.key("ctrl+alt+super+i")
    x.wait_for(lambda: len(mapped()) > alone, "the show button")
    with_button = len(mapped())
    for wid in mapped():
        value = x.run(["xprop", "-id", wid, "_NET_WM_DESKTOP"]).stdout.split("=")[-1].strip()
        assert value == "4294967295", (wid, value)
    for desktop in (1, 0):
        x.xdotool("set_desktop", desktop)
        x.wait_for(lambda: x.run(["xprop", "-root", "_NET_CURRENT_DESKTOP"]).stdout.split("=")[-1].strip()
                   == str(desktop), "desktop %d" % desktop)
        x.wait_for(lambda: len(mapped()) == with_button, "the panel and its show button on desktop %d" % desktop,
                   timeout=5)


def looks(x, why):
    """The Look triggers with that reason the program has traced so far, in order."""
    found = []
    folder = os.path.join(x.hud, "trace")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), errors="replace") as f:
            for line in f:
                try:
                    entry = json.loads(line)
                except ValueError:
                    continue
                for body in entry.values():
                    if isinstance(body, dict) and body.get("trigger") == "Look" and \
                            json.dumps(body.get("data")).find('"%s"' % why) >= 0:
                        found.append(body)
    return found


def x_client(x, name):
    """A small X client whose process is called `name` (a copy of xlogo so named), and its window.

    xlogo leaves _NET_WM_PID unset, as toolkits without it do; the test sets it to the client's pid,
    as every modern toolkit does itself."""
    folder = os.path.join(x.workdir, "clients", name)
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, name)
    shutil.copy(shutil.which("xlogo"), program)
    client = x._spawn([program])
    window = x.wait_for(lambda: x.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                                      check=False).stdout.split(), "the window of " + name)[0]
    x.run(["xprop", "-id", window, "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID", str(client.pid)])
    return window


def active_window(x):
    r = x.run(["xdotool", "getactivewindow"], check=False)
    return r.stdout.strip() if r.returncode == 0 else None


def activate(x, window):
    x.xdotool("windowactivate", window)
    x.wait_for(lambda: active_window(x) == window, "window %s to be active" % window)


def activation(x):
    if not shutil.which("xlogo"):
        raise Failure("missing xlogo")
    seed(x, loose=1, grouped=0)
    x.start()
    # A window of a terminal host (the process's name is the host's program name) and one of another program.
    host = x_client(x, "Terminal")
    other = x_client(x, "xlogo")
    for round in (1, 2):
        activate(x, other)
        activate(x, host)
        # Followed in order: had the other window's activation given a look, it would be counted here too.
        x.wait_for(lambda: len(looks(x, "app")) >= round, "a look for the host's activation (round %d)" % round)
        assert len(looks(x, "app")) == round, looks(x, "app")
        x.assert_alive("activating windows, round %d" % round)


def wake(x):
    for tool in ("dbus-daemon", "gdbus"):
        if not shutil.which(tool):
            raise Failure("missing " + tool)
    seed(x, loose=1, grouped=0)
    # A message bus of the test's own stands for the system bus.
    address = "unix:path=" + os.path.join(x.workdir, "runtime", "system_bus")
    x._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address], log="dbus.log")
    x.wait_for(lambda: x.run(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.DBus",
                              "--object-path", "/org/freedesktop/DBus", "--method",
                              "org.freedesktop.DBus.GetId"], check=False).returncode == 0, "the private bus")
    os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = address
    x.start()

    def emitted(sleeping):
        x.run(["gdbus", "emit", "--system", "--object-path", "/org/freedesktop/login1", "--signal",
               "org.freedesktop.login1.Manager.PrepareForSleep", sleeping])

    # The program joins the bus on a thread of its own: the signal is sent until it is heard.
    def woke():
        if looks(x, "wake"):
            return True
        emitted("false")
        time.sleep(0.2)
        return bool(looks(x, "wake"))
    x.wait_for(woke, "a look for the wake")
    x.assert_alive("after the wake")


def folder_state(x):
    """Every entry below the data folder with its size and change time."""
    out = {}
    for top, dirs, names in os.walk(x.hud):
        for name in dirs + names:
            path = os.path.join(top, name)
            st = os.lstat(path)
            out[os.path.relpath(path, x.hud)] = (st.st_size, st.st_mtime_ns)
    return out


def dead_pid(x):
    p = x._spawn(["true"])
    p.wait()
    return p.pid


@contextlib.contextmanager
def held_still(x):
    """The program and every process it started stand still inside the block (they keep their locks)."""
    os.killpg(x.app.pid, signal.SIGSTOP)
    try:
        yield
    finally:
        os.killpg(x.app.pid, signal.SIGCONT)


def one_owner(x):
    ids = seed(x, loose=1, grouped=0)
    x.start()
    x.wait_for(lambda: os.path.exists(os.path.join(x.hud, ".lock")), "the data folder's lock")
    # The start's summary writes the session log page in the background; the folder is compared
    # once it has.
    x.wait_for(lambda: os.path.exists(os.path.join(x.hud, "sessions.html")), "the start's session log page")

    # A second copy of another login (its own runtime folder, so the first's socket is out of
    # its reach) on the same data folder: it says which folder is in use and quits, touching nothing.
    # The HUD (and whatever it runs) is held still meanwhile, so any change would be the second's.
    runtime = os.path.join(x.workdir, "runtime-2")
    os.makedirs(runtime, mode=0o700)
    with held_still(x):
        before = folder_state(x)
        second = x._spawn([x.program], env=x.env(XDG_RUNTIME_DIR=runtime), log="second.log")
        x.wait_for(lambda: second.poll() is not None, "the second copy to quit")
        after = folder_state(x)
    assert second.returncode == 1, (second.returncode, x.log("second.log"))
    assert "is in use by another copy" in x.log("second.log") and x.hud in x.log("second.log"), x.log("second.log")
    changed = {k for k in set(before) | set(after)
               if before.get(k) != after.get(k) and not k.startswith(("trace", "heartbeat"))}
    assert not changed, changed
    x.assert_alive("a second copy of another login")

    # One of the same login asks the first to show itself and quits with status 0.
    third = x._spawn([x.program], log="third.log")
    x.wait_for(lambda: third.poll() is not None, "the third copy to quit")
    assert third.returncode == 0, (third.returncode, x.log("third.log"))

    # A dump beside the running HUD prints what the folder holds and writes nothing: no archive,
    # no settle, no ledger, no sweep of temporary files. The HUD is held still meanwhile, so any
    # change would be the dump's.
    dead = str(uuid.uuid4())
    now = time.time()
    with held_still(x):
        x.write_session({"session_id": dead, "cwd": "/tmp/e2e/gone", "state": "working", "since": now - 60,
                         "started": now - 600, "agent": "claude", "pid": dead_pid(x)})
        leftover = os.path.join(x.hud, "sessions", ".x.json.tmp-Ab12Cd")
        with open(leftover, "w") as f:
            f.write("{")
        os.utime(leftover, (now - 600, now - 600))
        before = folder_state(x)
        r = subprocess.run([x.program, "--dump"], env=x.env(), capture_output=True, text=True, timeout=60)
        after = folder_state(x)
    assert r.returncode == 0, (r.returncode, r.stderr)
    document = json.loads(r.stdout)
    assert dead + ".json" in document["files"]["sessions"], document["files"]
    assert ids[0] in r.stdout, r.stdout
    assert r.stderr.count("\n") == 1 and "without writing anything" in r.stderr, r.stderr
    assert before == after, {k for k in set(before) | set(after) if before.get(k) != after.get(k)}
    # The owner still does the work: the ended session is archived by the HUD.
    x.wait_for(lambda: os.path.exists(os.path.join(x.hud, "history", dead + ".json")),
               "the HUD to archive the ended session")


SCENARIOS = {f.__name__: f for f in (drag_to_group, menu_while_offer_expires, rename_while_file_changes,
                                     swipe_to_bin, drag_panel, hot_keys, every_desktop, activation, wake,
                                     one_owner)}


def main(argv):
    return run_scenario(argv, SCENARIOS)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
