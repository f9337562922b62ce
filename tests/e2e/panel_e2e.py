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
from xharness import Failure  # noqa: E402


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
    x.wait_for(lambda: x.app.poll() is not None, "the program to quit")
    os.remove(x.probe_file)
    x.start(log="program-2.log")


def height_fixed(x, window):
    """The program holds the panel's height while the window manager resizes it by an edge."""
    least, most = x.size_hints(window)
    return bool(least and most and least[1] == most[1])


def edge_resize(x):
    ids = seed(x, loose=2, grouped=0)
    x.start()
    x.wait_for(lambda: row_of(x, ids[0]), "the row")
    before = panel_rect(x)

    # The left edge: dragged 80 points outwards, the panel widens to the left, its right edge stays.
    left = x.wait_for(lambda: x.widget(name="widthGrip", window=x.panel()), "the left edge's grip")
    at = (before[0] + 2, left["rect"][1] + left["rect"][3] // 2)
    window = x.window_shown()
    x.system_drag(at, (at[0] - 80, at[1]), "the left edge's drag", handed=lambda: height_fixed(x, window),
                  until=lambda: x.geometry(window)[2] == before[2] + 80)
    widened = (lambda: (lambda r: r if r and r[2] == before[2] + 80 else None)(panel_rect(x)))
    x.assert_alive("the left edge's drag")
    wide = x.wait_for(widened, "the panel to widen by 80")
    assert wide[0] + wide[2] == before[0] + before[2], (before, wide)
    x.wait_for(lambda: stored_width(x) == wide[2] - 6, "the new width to be stored")

    # The right edge: dragged 50 points inwards, the panel narrows from the right, its left edge stays.
    right = x.wait_for(lambda: x.widget(name="edgeGrip", window=x.panel()), "the right edge's grip")
    at = (wide[0] + wide[2] - 2, right["rect"][1] + right["rect"][3] // 2)
    x.wait_for(lambda: not height_fixed(x, window), "the height to be free again")
    x.system_drag(at, (at[0] - 50, at[1]), "the right edge's drag", handed=lambda: height_fixed(x, window),
                  until=lambda: x.geometry(window)[2] == wide[2] - 50)
    narrowed = (lambda: (lambda r: r if r and r[2] == wide[2] - 50 else None)(panel_rect(x)))
    x.assert_alive("the right edge's drag")
    narrow = x.wait_for(narrowed, "the panel to narrow by 50")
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


def edge_resize_while_busy(x):
    """The program's main thread is held up (stopped) while the window manager resizes the panel
    and the button is released: once it runs again it hears of the window manager's steps only
    after the release, and the width the user left is the one kept and stored."""
    seed(x, loose=2, grouped=0)
    x.start()
    before = x.wait_for(lambda: (lambda r: r if r and r == saved_frame(x) else None)(panel_rect(x)),
                        "the panel's frame to be saved")
    grip = x.wait_for(lambda: x.widget(name="edgeGrip", window=x.panel()), "the right edge's grip")
    at = (before[0] + before[2] - 2, grip["rect"][1] + grip["rect"][3] // 2)
    window = x.window_shown()

    def stopped():
        os.kill(x.app.pid, signal.SIGSTOP)
        return True
    try:
        # The window manager waits a while for the stopped program's answer to a step before it
        # takes the next.
        x.system_drag(at, (at[0] - 50, at[1]), "the right edge's drag",
                      handed=lambda: height_fixed(x, window) and stopped(),
                      until=lambda: x.geometry(window)[2] == before[2] - 50)
    finally:
        os.kill(x.app.pid, signal.SIGCONT)
    try:
        narrow = x.wait_for(lambda: (lambda r: r if r and r[2] == before[2] - 50 else None)(panel_rect(x)),
                            "the panel to narrow by 50")
        x.wait_for(lambda: stored_width(x) == narrow[2] - 6, "the narrower width to be stored")
        x.wait_for(lambda: saved_frame(x) == narrow, "the frame to be saved")
    except Failure as e:
        raise Failure("%s: the program has it at %s, the X server at %s, it was at %s"
                      % (e, panel_rect(x), x.geometry(window), before))
    assert narrow[:2] == before[:2], (before, narrow)
    assert x.geometry(window) == narrow, (x.geometry(window), narrow)


def hide_show_keys(x):
    """M, M, H, I, H five times over: the frame, on screen and saved, never moves."""
    ids = seed(x, loose=3, grouped=0)
    x.start()
    x.wait_for(lambda: row_of(x, ids[0]), "the row")
    # The first layout passes are saved once the panel rests where its content puts it.
    frame = x.wait_for(lambda: (lambda r: r if r and r == saved_frame(x) else None)(panel_rect(x)),
                       "the panel's frame to be saved")
    saved = saved_frame(x)
    x.wait_for(x.hot_keys_offered, "the hot keys to be grabbed")

    def visible():
        return x.window_shown() is not None

    def on_screen():
        """The panel's position as the X server has it, once the window is mapped."""
        shown = x.window_shown()
        return x.geometry(shown)[:2] if shown else None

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
        # The program's own view and the X server's (which maps the window a moment after the program shows it).
        try:
            x.wait_for(lambda: panel_rect(x) == frame and on_screen() == frame[:2],
                       "the panel where it was (round %d)" % round)
        except Failure as e:
            raise Failure("%s: the program has it at %s, the X server at %s, it was at %s"
                          % (e, panel_rect(x), on_screen(), frame))
        x.assert_alive("round %d" % round)
        assert saved_frame(x) == saved, (round, saved_frame(x), saved)
    # A last look: nothing was saved meanwhile.
    assert saved_frame(x) == saved, (saved_frame(x), saved)
    assert panel_rect(x) == frame, (panel_rect(x), frame)


SCENARIOS = {f.__name__: f for f in (edge_resize, edge_resize_while_busy, hide_show_keys)}


if __name__ == "__main__":
    hud_e2e.SCENARIOS = SCENARIOS
    sys.exit(hud_e2e.main(sys.argv))
