#!/usr/bin/env python3
"""End-to-end scenarios of the HUD's views on a real X server.

    views_e2e.py <program> <scenario> <work folder>

Like hud_e2e.py: each scenario starts its own X server, window manager and
program (xharness.py) and drives it as a user would; what it checks is what
the screen shows: the companion's bubble beside its row, the ambient rows,
the colours after an appearance change, the setup window closing.
Exit status 0 when the scenario holds, 77 when it cannot run here.
"""

import http.server
import json
import os
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hud_e2e import row_of  # noqa: E402
from xharness import Failure, Skip, centre, run_scenario  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


def write_defaults(x, values):
    folder = os.path.join(x.workdir, "config", "brindlecove", "defaults")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "app.brindlecoveapp.json"), "w") as f:
        json.dump(values, f)


def windows_with(x, text):
    """The program's windows that show a label or button with that text."""
    return [w for w in x.windows() if any(part.get("text") == text for part in w.get("widgets", []))]


def x_windows(x):
    """The program's mapped windows as the X server knows them: id -> (x, y, width, height)."""
    r = x.run(["xdotool", "search", "--onlyvisible", "--pid", str(x.app.pid), "."], check=False)
    out = {}
    for wid in r.stdout.split():
        info = x.run(["xwininfo", "-id", wid], check=False).stdout
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        try:
            if fields.get("Map State") != "IsViewable":
                continue
            out[wid] = (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                        int(fields["Width"]), int(fields["Height"]))
        except (KeyError, ValueError):
            continue
    return out


# ---- a stand-in for the local model server

class StandInModel:
    """Answers the chat endpoint on 127.0.0.1:11434 as a local model server does, always with a notice."""

    PORT = 11434

    def __init__(self, line):
        self.line = line
        self.asked = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            # Connections stay open for the client to close, so the port is not left in TIME_WAIT.
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0) or 0))
                try:
                    request = json.loads(body)
                except ValueError:
                    request = None
                owner.asked.append((self.path, request))
                if self.path != "/api/chat" or not isinstance(request, dict):
                    self.answer(404, {"error": "not found"})
                    return
                content = json.dumps({"speak": True, "line": owner.line})
                self.answer(200, {"model": request.get("model"), "created_at": "2026-01-01T00:00:00Z",
                                  "message": {"role": "assistant", "content": content},
                                  "done": True, "done_reason": "stop"})

            def answer(self, status, document):
                data = json.dumps(document).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True

        # The port may still be held by an earlier run's closing connections for a minute.
        deadline = time.monotonic() + 75
        while True:
            try:
                self.server = Server(("127.0.0.1", self.PORT), Handler)
                break
            except OSError as e:
                if time.monotonic() > deadline:
                    raise Skip("127.0.0.1:%d is taken (%s): another model server runs here" % (self.PORT, e))
                time.sleep(0.5)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def transcript_for(x, sid, cwd):
    """The session's Claude Code transcript where the program looks for it, cut from a real one."""
    folder = os.path.join(x.workdir, "home", ".claude", "projects", cwd.replace("/", "-"))
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(FIXTURES, "turn-claude-tools", "transcript.jsonl"), os.path.join(folder, sid + ".jsonl"))


def companion_log(x):
    try:
        with open(os.path.join(x.workdir, "home", ".claude", "hud", "companion", "log.txt")) as f:
            return f.read()
    except OSError:
        return ""


# ---- scenarios

NOTICE = "The preview is ready to look at."


def speech_windows(x):
    # The panel's own list holds its child windows' widgets too.
    return [w for w in windows_with(x, NOTICE) if w.get("class") != "brindlecove::KeyPanel"]


def companion_beside_row(x):
    model = StandInModel(NOTICE)
    try:
        write_defaults(x, {"companionMode": "local"})
        ids = [x.live_session("s%d" % i, "/tmp/e2e/proj%d" % i, state="working") for i in range(3)]
        sid = ids[1]
        transcript_for(x, sid, "/tmp/e2e/proj1")
        x.start()
        x.wait_for(lambda: all(row_of(x, i) for i in ids), "the rows")

        # The agent finishes its turn: the hook rewrites the session's file.
        record = x.read_session(sid)
        now = time.time()
        record.update({"state": "done", "since": now, "updated": now, "hook_event_name": "Stop"})
        x.write_session(record)

        # Reviewed in the look that finds the change (well before the safety scan's minute).
        x.wait_for(lambda: model.asked, "the companion to ask the model", timeout=20)
        path, request = model.asked[0]
        assert path == "/api/chat" and request.get("stream") is False, model.asked[0]
        x.wait_for(lambda: speech_windows(x), "the speech window", timeout=15)
        x.wait_for(lambda: "showing: proj1 @row" in companion_log(x), "the companion log's line")
        assert "@home" not in companion_log(x), companion_log(x)

        # It rests beside its row: its pointer reaches into the row, level with it, and the X
        # server maps the window where the program put it.
        def beside():
            windows = speech_windows(x)
            row = row_of(x, sid)
            if len(windows) != 1 or not row:
                return None
            bx, by, bw, bh = windows[0]["rect"]
            rx, ry, rw, rh = row["rect"]
            level = ry <= by + bh / 2 <= ry + rh
            touches = abs((bx + bw) - rx) <= 12 or abs(bx - (rx + rw)) <= 12
            return level and touches and tuple(windows[0]["rect"]) in x_windows(x).values()
        try:
            x.wait_for(beside, "the bubble beside its row, on screen", timeout=10)
        except Failure as e:
            raise Failure("%s: the program shows %s beside the row at %s, the X server maps %s"
                          % (e, [w["rect"] for w in speech_windows(x)], (row_of(x, sid) or {}).get("rect"),
                             sorted(x_windows(x).values())))
        x.assert_alive("the notice")
    finally:
        model.close()


def ambient_opens(x):
    """A click on the ambient header shows the ambient rows; another hides them again."""
    ids = [x.live_session("s%d" % i, "/tmp/e2e/proj%d" % i, state="working") for i in range(2)]
    ambient = [x.live_session("a%d" % i, "/tmp/e2e/chore%d" % i, state="working", kind="ambient",
                              updated=time.time()) for i in range(2)]
    x.start()
    x.wait_for(lambda: all(row_of(x, i) for i in ids), "the rows")
    header = x.wait_for(lambda: x.widget(text="Ambient \u00B7 2", window=x.panel()), "the ambient header")
    assert not any(row_of(x, i) for i in ambient), "the section starts closed"
    x.click(centre(header))
    x.wait_for(lambda: all(row_of(x, i) for i in ambient), "the ambient rows to show")
    x.assert_alive("opening the ambient section")

    header = x.widget(text="Ambient \u00B7 2", window=x.panel())
    x.click(centre(header))
    x.wait_for(lambda: not any(row_of(x, i) for i in ambient), "the ambient rows to hide")


SCENARIOS = {f.__name__: f for f in (companion_beside_row, ambient_opens)}


def main(argv):
    return run_scenario(argv, SCENARIOS, tools=("Xvfb", "xdotool", "openbox", "xwininfo"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
