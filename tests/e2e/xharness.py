"""Runs the built program on an X server of its own and drives it like a user.

    with XSession(workdir, program) as x:
        ids = x.live_sessions([...])
        x.start()
        row = x.wait_for(lambda: x.widget(name="row-" + ids[0]), "the row")
        x.drag(row_centre, to)

Everything lives in `workdir`: the X server's display comes from
`Xvfb -displayfd` (never a fixed number), the program's data folder
(HUD_ROOT), HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR are inside it, so no
two runs ever meet. Conditions are waited for with deadlines. A failed wait
takes a screenshot (screen-<n>.png, or .xwd where no converter exists) and
raises. Every process the session started is ended when it closes.
"""

import ctypes
import json
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import time
import uuid


class Failure(Exception):
    pass


class Skip(Exception):
    """The scenario cannot run on this machine: its exit status is 77."""


def _end_with_parent():
    """A child ends when the harness does, even if the harness is killed outright."""
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def _centre(rect):
    x, y, w, h = rect
    return (x + w // 2, y + h // 2)


class XSession:
    def __init__(self, workdir, program, width=1280, height=800):
        self.workdir = os.path.abspath(workdir)
        self.program = program
        self.size = (width, height)
        self.processes = []  # everything started here, ended on close
        self.app = None
        self.shots = 0
        if os.path.exists(self.workdir):
            shutil.rmtree(self.workdir)
        for sub in ("home", "config", "runtime", "hud/sessions", "hud/history"):
            os.makedirs(os.path.join(self.workdir, sub), mode=0o700, exist_ok=True)
        os.chmod(os.path.join(self.workdir, "runtime"), 0o700)
        self.hud = os.path.join(self.workdir, "hud")
        self.probe_file = os.path.join(self.workdir, "probe.json")
        self.display = None

    # ---- processes

    def __enter__(self):
        self.start_x()
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None and self.display:
            self.screenshot("failure")
        self.close()
        return False

    def _spawn(self, argv, env=None, log=None, descriptors=None, **kw):
        """`descriptors`: the (soft, hard) limit on open descriptors the child starts with."""
        out = open(os.path.join(self.workdir, log), "wb") if log else subprocess.DEVNULL

        def prepare():
            _end_with_parent()
            if descriptors:
                resource.setrlimit(resource.RLIMIT_NOFILE, descriptors)

        p = subprocess.Popen(argv, env=env or self.env(), stdout=out, stderr=subprocess.STDOUT if log else out,
                             start_new_session=True, preexec_fn=prepare, **kw)
        self.processes.append(p)
        return p

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM")}
        env.update({
            "HOME": os.path.join(self.workdir, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.workdir, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.workdir, "runtime"),
            "HUD_ROOT": self.hud,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        })
        if self.display:
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def start_x(self):
        for tool in ("Xvfb", "xdotool", "openbox"):
            if not shutil.which(tool):
                raise Failure("missing " + tool)
        read, write = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp",
                     "-noreset"], env=self.env(), log="xvfb.log", pass_fds=(write,))
        os.close(write)
        text = b""
        deadline = time.monotonic() + 20
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read], [], [], left)[0]:
                raise Failure("Xvfb gave no display number")
            chunk = os.read(read, 64)
            if not chunk:
                raise Failure("Xvfb ended before naming its display")
            text += chunk
        os.close(read)
        self.display = ":" + text.decode().strip()
        self._spawn(["openbox", "--sm-disable"], log="openbox.log")
        self.wait_for(self._wm_ready, "the window manager")

    def _wm_ready(self):
        r = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return r.returncode == 0 and "window id" in r.stdout

    def start(self, log="program.log", probe=True, env=None, descriptors=None):
        """Starts the program; waits until its panel shows (and the view probe reports it).
        `env`: variables to add; `descriptors`: the (soft, hard) descriptor limit it is given."""
        env = self.env(**(env or {}))
        if probe:
            env["BRINDLECOVE_VIEW_PROBE"] = self.probe_file
        self.app = self._spawn([self.program], env=env, log=log, descriptors=descriptors)
        self.wait_for(self.window_shown, "the HUD window", timeout=60)
        if probe:
            self.wait_for(self.panel, "the HUD panel in the view probe", timeout=60)
        return self.app

    def window_shown(self):
        """The program's visible panel window, as the X server knows it."""
        r = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), "--name", "Brindlecove"],
                     check=False)
        return r.stdout.split()[0] if r.returncode == 0 and r.stdout.split() else None

    def alive(self, p=None):
        p = p or self.app
        return p is not None and p.poll() is None

    def assert_alive(self, step):
        if not self.alive():
            self.screenshot("gone")
            raise Failure("the program ended during: %s (status %s)\n%s" % (step, self.app.returncode, self.log()))

    def log(self, name="program.log"):
        try:
            with open(os.path.join(self.workdir, name), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + 5
        for p in reversed(self.processes):
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
        self.processes = []

    def run(self, argv, check=True):
        r = subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=20)
        if check and r.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(argv), r.stderr))
        return r

    # ---- waiting and looking

    def wait_for(self, condition, what, timeout=30.0):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                if self.display:
                    self.screenshot("timeout")
                raise Failure("timed out waiting for " + what)
            if self.app is not None and self.app.poll() is not None and condition is not self._wm_ready:
                raise Failure("the program ended while waiting for %s (status %s)\n%s"
                              % (what, self.app.returncode, self.log()))
            time.sleep(0.05)

    def screenshot(self, label):
        self.shots += 1
        base = os.path.join(self.workdir, "screen-%d-%s" % (self.shots, label))
        env = self.env()
        try:
            if shutil.which("import"):
                subprocess.run(["import", "-window", "root", base + ".png"], env=env, timeout=20,
                               capture_output=True)
                return base + ".png"
            if shutil.which("xwd"):
                subprocess.run(["xwd", "-root", "-silent", "-out", base + ".xwd"], env=env, timeout=20,
                               capture_output=True)
                return base + ".xwd"
        except (OSError, subprocess.SubprocessError):
            pass
        return None

    def probe(self):
        try:
            with open(self.probe_file) as f:
                j = json.load(f)
        except (OSError, ValueError):
            return None
        return j if self.app and j.get("pid") == self.app.pid else None

    def windows(self):
        p = self.probe()
        return p["windows"] if p else []

    def panel(self):
        for w in self.windows():
            if w.get("class") == "brindlecove::KeyPanel":
                return w
        return None

    def widgets(self, window=None):
        out = []
        for w in ([window] if window else self.windows()):
            out.extend(w.get("widgets", []))
        return out

    def widget(self, name=None, text=None, cls=None, window=None):
        for w in self.widgets(window):
            if name is not None and w.get("name") != name:
                continue
            if text is not None and w.get("text") != text:
                continue
            if cls is not None and w.get("class") != cls:
                continue
            if w["rect"][2] > 0 and w["rect"][3] > 0:
                return w
        return None

    def hot_keys_offered(self):
        """Whether the panel's buttons offer the hot keys: the program offers a key only once the X
        server has accepted its grab, which may be well after the panel shows. The eye offers I and
        S, the mode button M; H is grabbed along with them (its button is hidden without a tray)."""
        tip = {name: (self.widget(name=name, window=self.panel()) or {}).get("tip", "") for name in ("eye", "stub")}
        eye = tip["eye"].split("  \u00B7  ")
        return eye[0].endswith("I") and eye[-1].endswith("S") and tip["stub"].endswith("M")

    def menu(self):
        for w in self.windows():
            if w.get("class") == "QMenu" and "items" in w:
                return w
        return None

    def menu_item(self, text):
        m = self.menu()
        if not m:
            return None
        for item in m["items"]:
            if item["text"].replace("&", "") == text:
                return item
        return None

    # ---- the pointer and the keyboard

    def xdotool(self, *args):
        self.run(["xdotool"] + [str(a) for a in args])

    def move(self, point):
        self.xdotool("mousemove", point[0], point[1])

    def click(self, point, button=1):
        self.move(point)
        self.xdotool("click", button)

    def drag(self, start, end, steps=12):
        self.move(start)
        self.xdotool("mousedown", 1)
        try:
            for i in range(1, steps + 1):
                x = start[0] + (end[0] - start[0]) * i // steps
                y = start[1] + (end[1] - start[1]) * i // steps
                self.move((x, y))
                time.sleep(0.03)
            time.sleep(0.2)
        finally:
            self.xdotool("mouseup", 1)

    def system_drag(self, start, end, what, until, lead=None, handed=None, steps=12):
        """A drag the window manager carries out once the program hands the press to it.

        `lead`: where the pointer goes first (the program hands the drag over once it has moved
        that far), else the hand-over happens at the press. `handed`, where given, tells that the
        program has handed the drag over; the rest of the way is moved only then, so the window
        manager starts from where the press was however slow the program is. The window manager
        follows the pointer's moves from the moment it takes the pointer, which may be after the
        last of them: the pointer is nudged by a point at the end until `until` holds (the window
        has followed), and only then let go."""
        self.move(start)
        self.xdotool("mousedown", 1)
        try:
            at = start
            if lead:
                for i in range(1, 5):
                    self.move((start[0] + (lead[0] - start[0]) * i // 4, start[1] + (lead[1] - start[1]) * i // 4))
                at = lead
            if handed:
                self.wait_for(handed, "the program to hand %s to the window manager" % what)
            for i in range(1, steps + 1):
                self.move((at[0] + (end[0] - at[0]) * i // steps, at[1] + (end[1] - at[1]) * i // steps))

            nudged = [False]

            def followed():
                if until():
                    return True
                nudged[0] = not nudged[0]
                self.move((end[0], end[1] + 1) if nudged[0] else end)
                return False
            self.wait_for(followed, "the window to follow " + what)
        finally:
            self.xdotool("mouseup", 1)

    def geometry(self, window):
        """(x, y, width, height) of an X window, as the X server knows it."""
        out = self.run(["xdotool", "getwindowgeometry", "--shell", window]).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return [int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")]

    def size_hints(self, window):
        """The window's minimum and maximum size as the program set them: ((w, h), (w, h)), None where unset."""
        out = self.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], check=False).stdout

        def size(label):
            for line in out.splitlines():
                if label in line:
                    w, _, h = line.split(":", 1)[1].split()
                    return int(w), int(h)
            return None
        return size("minimum size"), size("maximum size")

    def key(self, combo):
        self.xdotool("key", "--clearmodifiers", combo)

    # ---- the data folder

    def sleeper(self):
        """A process of the test's own that stands for an agent."""
        return self._spawn(["sleep", "3600"])

    def live_session(self, title, cwd, state="done", unread=False, **fields):
        sid = str(uuid.uuid4())
        now = time.time()
        record = {
            "session_id": sid, "cwd": cwd, "state": state, "since": now - 60, "started": now - 600,
            "updated": now - 60, "agent": "claude", "pid": self.sleeper().pid, "title": title,
            "hook_event_name": "Stop",
        }
        record.update(fields)
        self.write_session(record)
        return sid

    def write_session(self, record):
        path = os.path.join(self.hud, "sessions", record["session_id"] + ".json")
        part = path + ".part"
        with open(part, "w") as f:
            json.dump(record, f)
        os.rename(part, path)

    def read_session(self, sid):
        with open(os.path.join(self.hud, "sessions", sid + ".json")) as f:
            return json.load(f)

    def ledger(self):
        try:
            with open(os.path.join(self.hud, "state", "ledger.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def write_ledger(self, ledger):
        os.makedirs(os.path.join(self.hud, "state"), mode=0o700, exist_ok=True)
        with open(os.path.join(self.hud, "state", "ledger.json"), "w") as f:
            json.dump(ledger, f)


def centre(widget_or_item):
    return _centre(widget_or_item["rect"])


def run_scenario(argv, scenarios, tools=("Xvfb", "xdotool", "openbox")):
    """`<script> <program> <scenario> <work folder>`: runs one scenario in a session of its own.

    The exit status: 0 when it holds, 1 when it fails, 2 for a wrong call, 77 when it cannot run here."""
    script = os.path.basename(argv[0]) if argv else "e2e"
    if len(argv) != 4 or argv[2] not in scenarios:
        print("usage: %s <program> <%s> <work folder>" % (script, "|".join(scenarios)), file=sys.stderr)
        return 2
    program, name, work = argv[1:]
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print("skipped: no " + ", ".join(missing), file=sys.stderr)
        return 77
    try:
        with XSession(work, program) as x:
            scenarios[name](x)
            x.assert_alive("the end of " + name)
    except Skip as e:
        print("skipped: %s" % e, file=sys.stderr)
        return 77
    except (Failure, AssertionError) as e:
        print("FAILED %s: %s\n(screenshots and logs in %s)" % (name, e, work), file=sys.stderr)
        return 1
    print("ok " + name)
    return 0
