#!/bin/bash
''':'
# Brindlecove's hook. Claude Code and Codex run it on every event of a session, with the
# event's JSON on standard input:  report.sh claude  |  report.sh codex
# It keeps one JSON file per live session in ${HUD_ROOT:-~/.claude/hud}/sessions/<id>.json
# and moves it to history/<id>.json when Claude Code ends the session. It never prints,
# always exits 0 and leaves the agent alone when it cannot do its work.
# This file is both a bash script (these lines) and the Python program below them.
[ "${HUD_SKIP:-}" = 1 ] && exit 0
command -v python3 >/dev/null 2>&1 || exit 0
HUD_HOOK_STARTED="${EPOCHREALTIME:-}" HUD_HOOK_PID="$$" python3 -I -S "$0" "$@" >/dev/null 2>&1
exit 0
'''

import errno
import fcntl
import json
import os
import sys
import time

MAX_EVENT = 64 << 20     # a PostToolUse can carry a large tool response
MAX_RECORD = 1 << 20     # a session file is small; anything bigger is not ours
LOCK_WAIT = 2.0          # seconds a hook waits for another event of the same session
LOCK_AGE = 30 * 86400    # lock files untouched this long are swept at a session start
SHELLS_MARK = "shell-snapshots"


def started_at():
    # When this hook started (bash's clock, taken before Python started), in nanoseconds:
    # events of one session are applied in the order their hooks started.
    text = os.environ.get("HUD_HOOK_STARTED", "").replace(",", ".")
    try:
        whole, _, fraction = text.partition(".")
        return int(whole) * 1_000_000_000 + int((fraction + "000000000")[:9])
    except ValueError:
        return time.time_ns()


def plain(name):
    # A session id names a file: one plain name, nothing else.
    if not isinstance(name, str) or name in ("", ".", "..") or name.startswith("-"):
        return False
    return not any(c == "/" or ord(c) < 0x20 or ord(c) == 0x7F for c in name)


# ---- processes ------------------------------------------------------------------------

def stat_of(pid):
    # (name, parent pid, controlling terminal number) of a process, or None.
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            text = f.read().decode("utf-8", "replace")
    except OSError:
        return None
    open_at, close_at = text.find("("), text.rfind(")")
    if open_at < 0 or close_at < open_at:
        return None
    fields = text[close_at + 2:].split()
    try:
        return text[open_at + 1:close_at], int(fields[1]), int(fields[4])
    except (IndexError, ValueError):
        return None


def arguments_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            raw = f.read()
    except OSError:
        return []
    return [a.decode("utf-8", "replace") for a in raw.split(b"\0") if a]


def is_agent(pid, name, agent):
    if name == agent:
        return True
    words = arguments_of(pid)
    return bool(words) and os.path.basename(words[0]) == agent


def agent_process(agent):
    # The agent itself: walking up from the hook's parent, the first ancestor named after
    # the agent. Never the shell that runs the hook (it ends with the hook).
    try:
        hook = int(os.environ.get("HUD_HOOK_PID", ""))
    except ValueError:
        hook = os.getppid()
    seen = set()
    info = stat_of(hook)
    pid = info[1] if info else 0
    while pid > 1 and pid not in seen and len(seen) < 64:
        seen.add(pid)
        info = stat_of(pid)
        if info is None:
            return None
        if is_agent(pid, info[0], agent):
            return pid, info[2]
        pid = info[1]
    return None


def terminal_name(number):
    # The device of a controlling terminal number, as `tty` prints it.
    if number <= 0:
        return None
    major = (number >> 8) & 0xFFF
    minor = (number & 0xFF) | ((number >> 12) & 0xFFF00)
    if 136 <= major <= 143:
        return "/dev/pts/%d" % ((major - 136) * 256 + minor)
    if major == 4 and minor < 64:
        return "/dev/tty%d" % minor
    if major == 5 and minor == 0:
        return None
    for candidate in ("/dev/tty%d" % minor, "/dev/ttyS%d" % (minor - 64)):
        try:
            if os.stat(candidate).st_rdev == os.makedev(major, minor):
                return candidate
        except (OSError, ValueError):
            pass
    return None


def runs_background_shell(agent_pid):
    # A direct child of the agent runs a command through a shell snapshot: a shell
    # command still runs in the background.
    try:
        entries = os.listdir("/proc")
    except OSError:
        return False
    for entry in entries:
        if not entry.isdigit():
            continue
        pid = int(entry)
        info = stat_of(pid)
        if info and info[1] == agent_pid and SHELLS_MARK in " ".join(arguments_of(pid)):
            return True
    return False


# ---- files ----------------------------------------------------------------------------

def ensure_folder(path):
    if os.path.isdir(path):
        return
    parent = os.path.dirname(path.rstrip("/"))
    if parent and parent != path:
        ensure_folder(parent)
    try:
        os.mkdir(path, 0o700)
        os.chmod(path, 0o700)
    except FileExistsError:
        pass


def read_object(path):
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        info = os.fstat(fd)
        if not (info.st_mode & 0o170000 == 0o100000) or info.st_size > MAX_RECORD:
            return None
        raw = b""
        while len(raw) <= MAX_RECORD:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            raw += chunk
    except OSError:
        return None
    finally:
        os.close(fd)
    try:
        value = json.loads(raw.decode("utf-8", "replace"))
    except ValueError:
        return None
    return value if isinstance(value, dict) else None


def write_atomic(path, value):
    # A temporary file beside the target whose name does not end in ".json", then a
    # rename: the program's folder watch sees only whole files appear.
    folder, name = os.path.split(path)
    data = json.dumps(value, sort_keys=True, separators=(",", ":")).encode("ascii")
    for _ in range(8):
        temporary = os.path.join(folder, ".%s.tmp-%s" % (name, os.urandom(6).hex()))
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
            break
        except FileExistsError:
            continue
    else:
        return False
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
        return True
    except OSError:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        return False


# ---- the per-session lock -------------------------------------------------------------

class SessionLock:
    # An exclusive lock per session, in a folder the program does not watch. The lock
    # file also remembers when the last applied hook started and whether the session ended.

    def __init__(self, folder, sid):
        self.path = os.path.join(folder, sid + ".lock")
        self.fd = -1
        self.memory = {}

    def take(self):
        deadline = time.monotonic() + LOCK_WAIT
        while True:
            try:
                fd = os.open(self.path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
            except OSError:
                return False
            while True:
                try:
                    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    break
                except OSError as e:
                    if e.errno not in (errno.EWOULDBLOCK, errno.EAGAIN, errno.EINTR) or time.monotonic() > deadline:
                        os.close(fd)
                        return False
                    time.sleep(0.003)
            # A sweep may have removed the file while we waited: lock the one in place.
            try:
                if os.fstat(fd).st_ino == os.stat(self.path, follow_symlinks=False).st_ino:
                    break
            except OSError:
                pass
            os.close(fd)
        self.fd = fd
        try:
            value = json.loads(os.pread(fd, 4096, 0).decode("utf-8", "replace") or "{}")
            self.memory = value if isinstance(value, dict) else {}
        except (OSError, ValueError):
            self.memory = {}
        return True

    def keep(self, **values):
        self.memory.update(values)
        data = json.dumps(self.memory, sort_keys=True).encode("ascii")
        try:
            os.ftruncate(self.fd, 0)
            os.pwrite(self.fd, data, 0)
        except OSError:
            pass

    def release(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


def sweep_locks(folder, now):
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if not name.endswith(".lock"):
            continue
        path = os.path.join(folder, name)
        try:
            if now - os.stat(path, follow_symlinks=False).st_mtime < LOCK_AGE:
                continue
            fd = os.open(path, os.O_RDWR | os.O_NOFOLLOW | os.O_CLOEXEC)
        except OSError:
            continue
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            if now - os.fstat(fd).st_mtime >= LOCK_AGE:
                os.unlink(path)
        except OSError:
            pass
        finally:
            os.close(fd)


# ---- the record -----------------------------------------------------------------------

def text_of(event, key):
    value = event.get(key)
    return value if isinstance(value, str) and value else None


def placeholder_for(sessions, tty, own):
    # The live file that the program's Codex start line wrote for this terminal, if any.
    if not tty:
        return None
    best = None
    try:
        names = os.listdir(sessions)
    except OSError:
        return None
    for name in names:
        if not name.endswith(".json") or name == own + ".json":
            continue
        record = read_object(os.path.join(sessions, name))
        if not record or record.get("agent") != "codex" or record.get("starting") is not True:
            continue
        if record.get("tty") != tty or not plain(record.get("session_id")):
            continue
        started = record.get("started")
        started = started if isinstance(started, (int, float)) and not isinstance(started, bool) else 0
        if best is None or started > best[0]:
            best = (started, record["session_id"])
    return best[1] if best else None


def change(record, now, state, detail):
    # `since` marks when the state began: it moves only when the state changes.
    if record.get("state") != state:
        record["since"] = now
    record["state"] = state
    if detail is None:
        record.pop("detail", None)
    else:
        record["detail"] = detail


def main():
    began = started_at()
    agent = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] in ("claude", "codex") else "claude"
    raw = sys.stdin.buffer.read(MAX_EVENT + 1)
    if len(raw) > MAX_EVENT:
        return
    try:
        event = json.loads(raw.decode("utf-8", "replace"))
    except ValueError:
        return
    if not isinstance(event, dict):
        return
    sid = event.get("session_id")
    kind = event.get("hook_event_name")
    if not plain(sid) or not isinstance(kind, str):
        return

    home = os.path.expanduser("~")
    root = os.environ.get("HUD_ROOT") or os.path.join(home, ".claude", "hud")
    root = os.path.abspath(root)
    sessions = os.path.join(root, "sessions")
    history = os.path.join(root, "history")
    locks = os.path.join(root, "hook-locks")
    live = os.path.join(sessions, sid + ".json")

    # Events that change nothing write nothing.
    notification = event.get("notification_type")
    if kind == "Notification" and notification not in ("permission_prompt", "idle_prompt"):
        return
    if kind not in ("SessionStart", "UserPromptSubmit", "PreToolUse", "PostToolUse", "PermissionRequest",
                    "Notification", "Stop", "SessionEnd"):
        return

    ensure_folder(sessions)
    ensure_folder(locks)
    lock = SessionLock(locks, sid)
    if not lock.take():
        return
    try:
        applied = lock.memory.get("applied")
        if isinstance(applied, int) and began < applied:
            return  # a later event of this session is already in the file
        apply(event, kind, notification, agent, sid, live, sessions, history, locks, lock, began)
    finally:
        lock.release()


def apply(event, kind, notification, agent, sid, live, sessions, history, locks, lock, began):
    now = time.time()
    record = read_object(live)
    if record is not None and record.get("session_id") != sid:
        record = None
    found = agent_process(agent)
    pid, tty = (found[0], terminal_name(found[1])) if found else (None, None)

    if kind == "SessionEnd":
        ended = dict(record) if record else {"session_id": sid, "agent": agent}
        if text_of(event, "cwd"):
            ended["cwd"] = event["cwd"]
        ended["ended"] = now
        reason = event.get("reason")
        if isinstance(reason, str):
            ended["end_reason"] = reason
        else:
            ended.pop("end_reason", None)
        ensure_folder(history)
        if write_atomic(os.path.join(history, sid + ".json"), ended):
            try:
                os.unlink(live)
            except OSError:
                pass
        lock.keep(applied=began, ended=True)
        return

    fresh = record is None
    if kind == "SessionStart":
        if fresh:
            sweep_locks(locks, now)
    elif record is None and lock.memory.get("ended") is True:
        return  # after its end, only a new start brings a session back

    if record is None:
        record = {"session_id": sid, "started": now}
        if agent == "codex" and kind == "SessionStart":
            replaced = placeholder_for(sessions, tty, sid)
            if replaced:
                record["replaces"] = replaced
    if pid is not None:
        record["pid"] = pid
        if tty:
            record["tty"] = tty
        else:
            record.pop("tty", None)
    record["agent"] = "codex-app" if agent == "codex" and not record.get("tty") else agent
    if text_of(event, "cwd"):
        record["cwd"] = event["cwd"]
    record["updated"] = now

    if kind != "SessionStart" or fresh:  # a start of a live session refreshes its process only
        transcript = text_of(event, "transcript_path")
        if transcript:
            record["transcript"] = transcript
        terminal = os.environ.get("TERM_PROGRAM")
        if terminal:
            record["terminal"] = terminal
    if kind != "SessionStart":
        if kind == "UserPromptSubmit":
            change(record, now, "working", None)
            record["turn_started"] = now
        elif kind in ("PreToolUse", "PostToolUse"):
            change(record, now, "working", text_of(event, "tool_name"))
        elif kind == "PermissionRequest" or notification == "permission_prompt":
            change(record, now, "waiting", "permission")
        elif kind == "Notification":  # idle_prompt: an interrupted turn has settled
            if record.get("state") == "working":
                change(record, now, "done", None)
            elif "state" not in record:
                return
        elif kind == "Stop":
            shell = pid is not None and runs_background_shell(pid)
            change(record, now, "shell" if shell else "done", None)
    if "state" not in record:
        change(record, now, "idle", "starting")
    if "since" not in record:
        record["since"] = now
    if write_atomic(live, record):
        lock.keep(applied=began, ended=False)


try:
    main()
except BaseException:
    pass
os._exit(0)
