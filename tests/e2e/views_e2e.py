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
import struct
import subprocess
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


# ---- the screen's pixels

class Screen:
    """The root window's pixels, read from `xwd` (ZPixmap, 24 or 32 bits per pixel)."""

    def __init__(self, x):
        data = subprocess.run(["xwd", "-root", "-silent"], env=x.env(), capture_output=True, timeout=20,
                              check=True).stdout
        fields = struct.unpack(">25I", data[:100])
        header_size, pixmap_format, width, height = fields[0], fields[2], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
        masks = fields[14:17]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise Skip("the screen's pixels are in a form this test cannot read (%d, %d bpp)"
                       % (pixmap_format, bits_per_pixel))
        self.width, self.height = width, height
        self.bytes = bits_per_pixel // 8
        self.line = bytes_per_line
        self.order = "little" if byte_order == 0 else "big"
        self.shifts = [(m, (m & -m).bit_length() - 1) for m in masks]
        self.pixels = data[header_size + 12 * ncolors:]

    def rgb(self, px, py):
        at = py * self.line + px * self.bytes
        value = int.from_bytes(self.pixels[at:at + self.bytes], self.order)
        return tuple(((value & m) >> shift) / 255.0 for m, shift in self.shifts)

    def colours(self, rect):
        x0, y0, w, h = rect
        return [self.rgb(px, py) for py in range(max(0, y0), min(self.height, y0 + h))
                for px in range(max(0, x0), min(self.width, x0 + w))]


def luminance(rgb):
    def linear(c):
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(rect, screen):
    """The background's luminance (the commonest colour) and the contrast of the text drawn on it."""
    colours = screen.colours(rect)
    counts = {}
    for c in colours:
        counts[c] = counts.get(c, 0) + 1
    background = luminance(max(counts, key=counts.get))
    text = max((luminance(c) for c in colours), key=lambda lum: abs(lum - background))
    lighter, darker = max(background, text), min(background, text)
    return background, (lighter + 0.05) / (darker + 0.05)


# ---- menus

def menu_item_anywhere(x, text):
    for w in x.windows():
        if w.get("class") != "QMenu":
            continue
        for item in w.get("items", []):
            if item["text"].replace("&", "") == text and item["enabled"]:
                return item
    return None


def choose_in_menus(x, path):
    """Opens the submenus of `path` one after another and clicks its last item."""
    for i, text in enumerate(path):
        item = x.wait_for(lambda: menu_item_anywhere(x, text), "the menu item " + text)
        if i + 1 < len(path):
            x.move(centre(item))
        else:
            x.click(centre(item))
    x.wait_for(lambda: x.menu() is None, "the menus to close")


def open_panel_menu(x):
    """The panel's own menu, from a right click on the header's empty stretch."""
    header = x.widget(name="header", window=x.panel())
    eye = x.widget(name="eye", window=x.panel())
    x.click((eye["rect"][0] - 20, header["rect"][1] + header["rect"][3] // 2), button=3)
    return x.wait_for(x.menu, "the panel's menu")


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


def bubble_beside(x, sid, count):
    """The bubble of sid's notice rests beside its row: its pointer reaches into the row, level
    with it, and the X server maps the window where the program put it."""
    windows = speech_windows(x)
    row = row_of(x, sid)
    if len(windows) != count or not row:
        return None
    rx, ry, rw, rh = row["rect"]
    mapped = x_windows(x).values()
    for w in windows:
        bx, by, bw, bh = w["rect"]
        level = ry <= by + bh / 2 <= ry + rh
        touches = abs((bx + bw) - rx) <= 12 or abs(bx - (rx + rw)) <= 12
        if level and touches and tuple(w["rect"]) in mapped:
            return w["rect"]
    return None


def tinted(x, sid, plain):
    """Whether sid's row wears the pointed-at tint (warmer than the plain row's background)."""
    def warmth(row_id):
        row = row_of(x, row_id)
        if not row:
            return None
        rx, ry, rw, rh = row["rect"]
        # A strip at the row's left edge, beside its status mark: background only.
        r, g, b = (sum(c) / len(c) for c in zip(*screen.colours((rx + 2, ry + 4, 4, rh - 8))))
        return r - b
    screen = Screen(x)
    pointed, other = warmth(sid), warmth(plain)
    return pointed is not None and other is not None and pointed - other > 0.04


def finish_turn(x, sid):
    """The agent finishes its turn: the hook rewrites the session's file."""
    record = x.read_session(sid)
    now = time.time()
    record.update({"state": "done", "since": now, "updated": now, "hook_event_name": "Stop"})
    x.write_session(record)


def companion_beside_row(x):
    model = StandInModel(NOTICE)
    try:
        write_defaults(x, {"companionMode": "local"})
        ids = [x.live_session("s%d" % i, "/tmp/e2e/proj%d" % i, state="working") for i in range(3)]
        for i, sid in enumerate(ids):
            transcript_for(x, sid, "/tmp/e2e/proj%d" % i)
        x.start()
        x.wait_for(lambda: all(row_of(x, i) for i in ids), "the rows")

        finish_turn(x, ids[1])
        # Reviewed in the look that finds the change (well before the safety scan's minute).
        x.wait_for(lambda: model.asked, "the companion to ask the model", timeout=20)
        path, request = model.asked[0]
        assert path == "/api/chat" and request.get("stream") is False, model.asked[0]
        x.wait_for(lambda: speech_windows(x), "the speech window")
        x.wait_for(lambda: "showing: proj1 @row" in companion_log(x), "the companion log's line")

        def placed(sid, count):
            try:
                return x.wait_for(lambda: bubble_beside(x, sid, count), "the bubble beside its row, on screen")
            except Failure as e:
                raise Failure("%s: the program shows %s beside the row at %s, the X server maps %s"
                              % (e, [w["rect"] for w in speech_windows(x)], (row_of(x, sid) or {}).get("rect"),
                                 sorted(x_windows(x).values())))
        placed(ids[1], 1)
        x.wait_for(lambda: tinted(x, ids[1], ids[0]), "the pointed-at tint on the notice's row")
        # The panel is on every desktop, and so is the bubble.
        for desktop in (1, 0):
            x.xdotool("set_desktop", desktop)
            x.wait_for(lambda: x.run(["xprop", "-root", "_NET_CURRENT_DESKTOP"]).stdout.split("=")[-1].strip()
                       == str(desktop), "desktop %d" % desktop)
            placed(ids[1], 1)

        # Hidden, the list changes; shown again, each bubble is back at its row at once.
        x.wait_for(x.hot_keys_offered, "the hot keys to be grabbed")
        x.key("ctrl+alt+super+h")
        x.wait_for(lambda: not x.window_shown(), "the panel to hide")
        finish_turn(x, ids[2])
        x.wait_for(lambda: len(model.asked) >= 2, "the companion to ask about the second turn", timeout=20)
        x.key("ctrl+alt+super+h")
        x.wait_for(x.window_shown, "the panel to show again")
        placed(ids[1], 2)
        placed(ids[2], 2)
        x.wait_for(lambda: tinted(x, ids[2], ids[0]) and tinted(x, ids[1], ids[0]), "both rows pointed at")
        assert "@home" not in companion_log(x), companion_log(x)
        x.assert_alive("the notices")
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


def dark_at_once(x):
    """Dark, chosen while the program runs, darkens the panel and keeps every text readable."""
    ids = [x.live_session("s%d" % i, "/tmp/e2e/proj%d" % i, state="working") for i in range(2)]
    write_defaults(x, {"appearance": "light"})
    x.start()
    x.wait_for(lambda: all(row_of(x, i) for i in ids), "the rows")

    def texts():
        """The panel's secondary texts: a row's subtitle and an unselected tab's title."""
        row = row_of(x, ids[0])
        subtitle = [w for w in x.widgets(x.panel()) if w.get("class") == "QLabel"
                    and w.get("text", "").startswith("not in a terminal") and w["rect"][1] >= row["rect"][1]]
        tab = [w for w in x.widgets(x.panel()) if w.get("name") == "title" and w.get("text") == "Drawer"]
        return {"subtitle": subtitle[0]["rect"], "unselected tab": tab[0]["rect"]} if subtitle and tab else None

    def looks(dark):
        rects = texts()
        if not rects:
            return None
        screen = Screen(x)
        out = {what: contrast(rect, screen) for what, rect in rects.items()}
        for background, ratio in out.values():
            if (background < 0.2) != dark or ratio < 3.0:
                return None
        return out
    x.wait_for(lambda: looks(False), "light texts on a light panel")

    open_panel_menu(x)
    choose_in_menus(x, ["Brindlecove", "Appearance", "Dark"])
    x.assert_alive("choosing Dark")
    try:
        x.wait_for(lambda: looks(True), "readable texts on a dark panel")
    except Failure as e:
        screen = Screen(x)
        raise Failure("%s: %s" % (e, {what: contrast(rect, screen) for what, rect in (texts() or {}).items()}))


SETUP_TITLE = "Set up Brindlecove"


def setup_window(x):
    """The setup window's X id, once the program shows it and it has the keyboard."""
    r = x.run(["xdotool", "search", "--onlyvisible", "--pid", str(x.app.pid), "--name", "^%s$" % SETUP_TITLE],
              check=False)
    ids = r.stdout.split()
    if not ids or not windows_with(x, SETUP_TITLE):
        return None
    x.run(["xdotool", "windowactivate", ids[0]], check=False)
    active = x.run(["xdotool", "getactivewindow"], check=False).stdout.strip()
    return ids[0] if active == ids[0] else None


def setup_gone(x):
    r = x.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % SETUP_TITLE], check=False)
    return not r.stdout.split() and not windows_with(x, SETUP_TITLE)


def return_closes_setup(x):
    """Return closes the setup window, whichever of its controls has the focus."""
    # Without a data folder of its own the program is the installed one: its first start asks to
    # set up the hooks (in the session's own home folder), then shows the setup window.
    env = x.env(BRINDLECOVE_VIEW_PROBE=x.probe_file)
    env.pop("HUD_ROOT")
    x.app = x._spawn([x.program], env=env, log="program.log")
    asking = x.wait_for(x.window_shown, "the question whether to set up", timeout=30)
    x.xdotool("windowactivate", "--sync", asking)
    x.key("Return")  # its default button: Set Up
    x.wait_for(x.panel, "the HUD panel", timeout=30)
    for tabs in (0, 1, 2, 3):
        if tabs:
            open_panel_menu(x)
            choose_in_menus(x, ["Brindlecove", "Setup\u2026"])
        x.wait_for(lambda: setup_window(x), "the setup window with the keyboard")
        for _ in range(tabs):
            x.key("Tab")
        x.key("Return")
        x.wait_for(lambda: setup_gone(x), "the setup window to close after %d tabs and Return" % tabs)
        x.assert_alive("closing the setup window")


SCENARIOS = {f.__name__: f for f in (companion_beside_row, ambient_opens, dark_at_once, return_closes_setup)}


def main(argv):
    return run_scenario(argv, SCENARIOS, tools=("Xvfb", "xdotool", "openbox", "xwininfo", "xwd"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
