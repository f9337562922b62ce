#!/usr/bin/env python3
"""End-to-end scenarios of the HUD panel's own frame on a real X server.

    panel_e2e.py <program> <scenario> <work folder>

Like hud_e2e.py (whose harness and seeding they share): the panel's edges
resize it through the window manager, and hiding, showing and the modes never
move it.
"""

import json
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hud_e2e  # noqa: E402
from hud_e2e import row_of, seed  # noqa: E402


def defaults(x):
    try:
        with open(os.path.join(x.workdir, "config", "brindlecove", "defaults", "app.brindlecoveapp.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def saved_frame(x):
    text = defaults(x).get("NSWindow Frame Brindlecove")
    return [int(v) for v in text.split()] if text else None


def stored_width(x):
    try:
        with open(os.path.join(x.hud, "state", "window.json")) as f:
            return json.load(f).get("width")
    except (OSError, ValueError):
        return None


def panel_rect(x):
    p = x.panel()
    return p["rect"] if p else None


def restart(x):
    """Ends the program as the desktop would (SIGTERM) and starts it again."""
    os.killpg(x.app.pid, signal.SIGTERM)
    x.wait_for(lambda: x.app.poll() is not None, "the program to quit", timeout=20)
    os.remove(x.probe_file)
    x.start(log="program-2.log")


def edge_resize(x):
    ids = seed(x, loose=2, grouped=0)
    x.start()
    x.wait_for(lambda: row_of(x, ids[0]), "the row")
    before = panel_rect(x)

    # The left edge: dragged 80 points outwards, the panel widens to the left, its right edge stays.
    left = x.wait_for(lambda: x.widget(name="widthGrip", window=x.panel()), "the left edge's grip")
    at = (before[0] + 2, left["rect"][1] + left["rect"][3] // 2)
    x.drag(at, (at[0] - 80, at[1]))
    x.assert_alive("the left edge's drag")
    wide = x.wait_for(lambda: (lambda r: r if r and r[2] == before[2] + 80 else None)(panel_rect(x)),
                      "the panel to widen by 80")
    assert wide[0] + wide[2] == before[0] + before[2], (before, wide)
    x.wait_for(lambda: stored_width(x) == wide[2] - 6, "the new width to be stored")

    # The right edge: dragged 50 points inwards, the panel narrows from the right, its left edge stays.
    right = x.wait_for(lambda: x.widget(name="edgeGrip", window=x.panel()), "the right edge's grip")
    at = (wide[0] + wide[2] - 2, right["rect"][1] + right["rect"][3] // 2)
    x.drag(at, (at[0] - 50, at[1]))
    x.assert_alive("the right edge's drag")
    narrow = x.wait_for(lambda: (lambda r: r if r and r[2] == wide[2] - 50 else None)(panel_rect(x)),
                        "the panel to narrow by 50")
    assert narrow[0] == wide[0], (wide, narrow)
    x.wait_for(lambda: stored_width(x) == narrow[2] - 6, "the narrower width to be stored")
    x.wait_for(lambda: saved_frame(x) and saved_frame(x)[:3] == narrow[:3], "the frame to be saved")

    # Kept after a restart.
    restart(x)
    x.wait_for(lambda: row_of(x, ids[0]), "the row after the restart")
    again = x.wait_for(lambda: (lambda r: r if r and r[:3] == narrow[:3] else None)(panel_rect(x)),
                       "the panel as wide and where it was after the restart")
    assert stored_width(x) == narrow[2] - 6, stored_width(x)
    assert again[:3] == narrow[:3], (narrow, again)


def hide_show_keys(x):
    """M, M, H, I, H five times over: the frame, on screen and saved, never moves."""
    ids = seed(x, loose=3, grouped=0)
    x.start()
    x.wait_for(lambda: row_of(x, ids[0]), "the row")
    # The first layout passes are saved once the panel rests where its content puts it.
    frame = x.wait_for(lambda: (lambda r: r if r and r == saved_frame(x) else None)(panel_rect(x)),
                       "the panel's frame to be saved", timeout=10)
    saved = saved_frame(x)
    shown = x.window_shown()

    def visible():
        return x.window_shown() is not None

    for round in range(1, 6):
        # M twice: the stub and back; the panel keeps its top-right corner and comes back as tall.
        x.key("ctrl+alt+super+m")
        x.wait_for(lambda: (panel_rect(x) or frame)[3] < frame[3], "the stub (round %d)" % round)
        x.key("ctrl+alt+super+m")
        x.wait_for(lambda: panel_rect(x) == frame, "the panel unfolded where it was (round %d)" % round)
        # H hides it; I while hidden does nothing; H shows it again.
        x.key("ctrl+alt+super+h")
        x.wait_for(lambda: not visible(), "the panel to hide (round %d)" % round)
        x.key("ctrl+alt+super+i")
        x.key("ctrl+alt+super+h")
        x.wait_for(visible, "the panel to show again (round %d)" % round)
        x.wait_for(lambda: panel_rect(x) == frame, "the panel where it was (round %d)" % round)
        x.assert_alive("round %d" % round)
        # What the X server and the saved frame say, beside the program's own view.
        shown = x.window_shown()
        geometry = x.run(["xdotool", "getwindowgeometry", "--shell", shown]).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        assert [int(values["X"]), int(values["Y"])] == frame[:2], (round, values, frame)
        assert saved_frame(x) == saved, (round, saved_frame(x), saved)
    # A last look: nothing was saved meanwhile.
    assert saved_frame(x) == saved, (saved_frame(x), saved)
    assert panel_rect(x) == frame, (panel_rect(x), frame)


SCENARIOS = {f.__name__: f for f in (edge_resize, hide_show_keys)}


if __name__ == "__main__":
    hud_e2e.SCENARIOS = SCENARIOS
    sys.exit(hud_e2e.main(sys.argv))
