#!/bin/bash
''':'
# Brindlecove's hook. Claude Code and Codex run it on every event of a session, with the
# event's JSON on standard input:  report.sh claude  |  report.sh codex
# It keeps one JSON file per live session in ${HUD_ROOT:-~/.claude/hud}/sessions/<id>.json
# and moves it to history/<id>.json when Claude Code ends the session. It never prints,
# always exits 0 and leaves the agent alone when it cannot do its work.
# This file is both a bash script (these lines) and the Python program below them.
# Standard input is read to its end on every way out, so the agent never meets a closed pipe.
if [ "${HUD_SKIP:-}" = 1 ]; then [ -t 0 ] || cat >/dev/null; exit 0; fi
# The system's python3 first: a version manager's shim first on PATH costs more than the hook.
if [ -x /usr/bin/python3 ]; then HUD_PYTHON=/usr/bin/python3
else HUD_PYTHON="$(command -v python3 2>/dev/null)" || { [ -t 0 ] || cat >/dev/null; exit 0; }
fi
HUD_HOOK_STARTED="${EPOCHREALTIME:-}" HUD_HOOK_PID="$$" "$HUD_PYTHON" -I -S "$0" "$@" >/dev/null 2>&1
exit 0
'''

import errno
import fcntl
import json
import os
import re
import sys
import time
from json.decoder import scanstring

MAX_EVENT = 64 << 20     # a PostToolUse can carry a large tool response
MAX_RECORD = 1 << 20     # a session file is small; anything bigger is not ours
LOCK_WAIT = 2.0          # seconds a hook waits for another event of the same session
LOCK_AGE = 30 * 86400    # lock files untouched this long are swept at a session start
SHELLS_MARK = "shell-snapshots"
MAX_ID = 250             # bytes: "<id>.json" and "<id>.lock" stay within a file name's 255
TEMPORARY_ID = 32        # bytes of the id in a temporary file's name
SHELLS = {"sh", "dash", "bash", "zsh", "fish", "ksh", "mksh", "busybox"}
# Events and what they count as.
SAME_AS = {"StopFailure": "Stop", "PostToolUseFailure": "PostToolUse"}
EVENTS = ("SessionStart", "UserPromptSubmit", "PreToolUse", "PostToolUse", "PermissionRequest",
          "Notification", "Stop", "SessionEnd")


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
    # A session id names a file: one plain name of valid UTF-8 (an escaped byte of invalid
    # input is a surrogate), short enough for its file names, nothing else.
    if not isinstance(name, str) or name in ("", ".", "..") or name.startswith("-"):
        return False
    if any(c == "/" or ord(c) < 0x20 or ord(c) == 0x7F or 0xD800 <= ord(c) <= 0xDFFF for c in name):
        return False
    return len(name.encode("utf-8")) <= MAX_ID


# ---- JSON -----------------------------------------------------------------------------

def finite_float(text):
    value = float(text)
    return value if value - value == 0 else None  # out of range (1e400): no number at all


def finite_int(text):
    value = int(text)
    return value if abs(value) <= sys.float_info.max else None


def parse(text):
    # JSON as the program reads it: a number out of range, NaN or Infinity is null.
    return json.loads(text, parse_float=finite_float, parse_int=finite_int, parse_constant=lambda _: None)


NUMBER = re.compile(r"-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][-+]?[0-9]+)?")
SPACE = re.compile(r"[ \t\n\r]*")
NESTING = re.compile(r'[\[\]{}"]')
STRING_BODY = re.compile(r'[^"\\]*(?:\\.[^"\\]*)*"', re.S)
LITERALS = {"true": True, "false": False, "null": None}


def top_level(text):
    # The top-level string, number and literal members of an object nested too deeply for the
    # parser; nested values are skipped without recursion. Raises ValueError on broken JSON.
    def space(at):
        return SPACE.match(text, at).end()

    def skip_nested(at):
        depth = 0
        while True:
            found = NESTING.search(text, at)
            if not found:
                raise ValueError("unterminated")
            c, at = found.group(), found.end()
            if c == '"':
                body = STRING_BODY.match(text, at)
                if not body:
                    raise ValueError("unterminated string")
                at = body.end()
            elif c in "[{":
                depth += 1
            else:
                depth -= 1
                if depth == 0:
                    return at

    out = {}
    at = space(0)
    if text[at:at + 1] != "{":
        raise ValueError("not an object")
    at = space(at + 1)
    if text[at:at + 1] == "}":
        return out
    while True:
        if text[at:at + 1] != '"':
            raise ValueError("key expected")
        key, at = scanstring(text, at + 1)
        at = space(at)
        if text[at:at + 1] != ":":
            raise ValueError("colon expected")
        at = space(at + 1)
        c = text[at:at + 1]
        if c == '"':
            value, at = scanstring(text, at + 1)
            out[key] = value
        elif c in ("{", "["):
            at = skip_nested(at)
        else:
            number = NUMBER.match(text, at)
            if number:
                out[key] = parse(number.group())
                at = number.end()
            else:
                for word, value in LITERALS.items():
                    if text.startswith(word, at):
                        out[key] = value
                        at += len(word)
                        break
                else:
                    raise ValueError("value expected")
        at = space(at)
        c = text[at:at + 1]
        if c == "}":
            return out
        if c != ",":
            raise ValueError("comma expected")
        at = space(at + 1)


def parse_event(text):
    try:
        return parse(text)
    except RecursionError:  # a tool response nested deeper than the parser goes
        return top_level(text)


SURROGATE = re.compile("[\ud800-\udfff]")


def cleaned(value):
    # Escaped bytes of invalid UTF-8 (and lone surrogates) become U+FFFD before they are written.
    if isinstance(value, str):
        return SURROGATE.sub("\ufffd", value)
    if isinstance(value, dict):
        return {cleaned(k): cleaned(v) for k, v in value.items()}
    if isinstance(value, list):
        return [cleaned(v) for v in value]
    return value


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


def working_folder(pid):
    # A process's working folder; for the agent, the session's folder where its events name
    # none (a start often comes without `cwd`).
    try:
        path = os.readlink("/proc/%d/cwd" % pid)
    except OSError:
        return None
    return path if path.startswith("/") and not path.endswith(" (deleted)") else None


def is_agent(pid, name, agent):
    if name == agent:
        return True
    words = arguments_of(pid)
    return bool(words) and os.path.basename(words[0]) == agent


def shell_names():
    names = set(SHELLS)
    try:
        with open("/etc/shells", "rb") as f:
            for line in f.read().decode("utf-8", "replace").splitlines():
                line = line.strip()
                if line and not line.startswith("#"):
                    names.add(os.path.basename(line))
    except OSError:
        pass
    return names


def agent_process(agent):
    # The agent itself: walking up from the hook's parent, the first ancestor named after
    # the agent; without one, the first ancestor that is not a shell (the process that ran
    # the hook's `sh -c`: the agent under another name, a version-named build or node).
    # Never a shell (it ends with the hook). (pid, terminal number) or None.
    try:
        hook = int(os.environ.get("HUD_HOOK_PID", ""))
    except ValueError:
        hook = os.getppid()
    seen = set()
    shells = None
    fallback = None
    info = stat_of(hook)
    pid = info[1] if info else 0
    while pid > 1 and pid not in seen and len(seen) < 64:
        seen.add(pid)
        info = stat_of(pid)
        if info is None:
            break
        if is_agent(pid, info[0], agent):
            return pid, info[2]
        if fallback is None:
            shells = shells if shells is not None else shell_names()
            if info[0] not in shells:
                fallback = pid, info[2]
        pid = info[1]
    return fallback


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


def children_of(pid):
    # The process's children from its threads' lists; None where the kernel keeps no lists.
    try:
        threads = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return []
    children, listed = [], False
    for thread in threads:
        try:
            with open("/proc/%d/task/%s/children" % (pid, thread), "rb") as f:
                children.extend(int(word) for word in f.read().split())
            listed = True
        except (OSError, ValueError):
            pass
    return children if listed else None


def runs_background_shell(agent_pid):
    # A direct child of the agent runs a command through a shell snapshot: a shell
    # command still runs in the background.
    children = children_of(agent_pid)
    if children is None:
        try:
            entries = os.listdir("/proc")
        except OSError:
            return False
        children = []
        for entry in entries:
            if entry.isdigit():
                info = stat_of(int(entry))
                if info and info[1] == agent_pid:
                    children.append(int(entry))
    return any(SHELLS_MARK in " ".join(arguments_of(child)) for child in children)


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
        value = parse(raw.decode("utf-8", "replace"))
    except (ValueError, RecursionError):
        return None
    return value if isinstance(value, dict) else None


LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def temporary_name(name):
    # ".<at most 32 bytes of the name>.tmp-<6 letters or digits>": short enough for any id's
    # file, and the form the program's start-up sweep removes when a hook left it behind.
    stem = name[:-5] if name.endswith(".json") else name
    while len(stem.encode("utf-8")) > TEMPORARY_ID:
        stem = stem[:-1]
    return ".%s.tmp-%s" % (stem, "".join(LETTERS[b % 62] for b in os.urandom(6)))


def write_atomic(path, value):
    # A temporary file beside the target whose name does not end in ".json", then a
    # rename: the program's folder watch sees only whole files appear.
    folder, name = os.path.split(path)
    try:
        data = json.dumps(cleaned(value), sort_keys=True, separators=(",", ":"), allow_nan=False).encode("ascii")
    except ValueError:
        return False
    for _ in range(8):
        temporary = os.path.join(folder, temporary_name(name))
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
            value = parse(os.pread(fd, 4096, 0).decode("utf-8", "replace") or "{}")
            self.memory = value if isinstance(value, dict) else {}
        except (OSError, ValueError, RecursionError):
            self.memory = {}
        return True

    def keep(self, **values):
        self.memory.update(values)
        data = json.dumps(self.memory, sort_keys=True, allow_nan=False).encode("ascii")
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


def drain():
    # Reads standard input to its end, so the agent never writes into a closed pipe.
    try:
        while sys.stdin.buffer.read(1 << 20):
            pass
    except OSError:
        pass


def main():
    began = started_at()
    agent = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] in ("claude", "codex") else "claude"
    raw = sys.stdin.buffer.read(MAX_EVENT + 1)
    if len(raw) > MAX_EVENT:
        drain()
        return
    try:
        # Invalid UTF-8 keeps its bytes (as surrogates): two ids never meet in one file.
        event = parse_event(raw.decode("utf-8", "surrogateescape"))
    except ValueError:
        return
    if not isinstance(event, dict):
        return
    sid = event.get("session_id")
    kind = event.get("hook_event_name")
    if not plain(sid) or not isinstance(kind, str):
        return
    kind = SAME_AS.get(kind, kind)

    home = os.path.expanduser("~")
    root = os.environ.get("HUD_ROOT") or os.path.join(home, ".claude", "hud")
    root = os.path.abspath(root)
    folders = Folders(root)

    # Events that change nothing write nothing.
    notification = event.get("notification_type")
    if kind == "Notification" and notification not in ("permission_prompt", "idle_prompt"):
        return
    if kind not in EVENTS:
        return

    ensure_folder(folders.sessions)
    ensure_folder(folders.locks)
    lock = SessionLock(folders.locks, sid)
    if not lock.take():
        return
    try:
        applied = lock.memory.get("applied")
        if isinstance(applied, int) and began < applied:
            return  # a later event of this session is already in the file
        apply(event, kind, notification, agent, sid, folders, lock, began)
    finally:
        lock.release()


class Folders:
    def __init__(self, root):
        self.sessions = os.path.join(root, "sessions")
        self.history = os.path.join(root, "history")
        self.locks = os.path.join(root, "hook-locks")

    def live(self, sid):
        return os.path.join(self.sessions, sid + ".json")


def end_session(record, sid, agent, folders, now, reason, cwd=None):
    # The history file first, then the live file goes: the session is never lost between.
    ended = dict(record) if record else {"session_id": sid, "agent": agent}
    if cwd:
        ended["cwd"] = cwd
    ended["ended"] = now
    if isinstance(reason, str):
        ended["end_reason"] = reason
    else:
        ended.pop("end_reason", None)
    ensure_folder(folders.history)
    if write_atomic(os.path.join(folders.history, sid + ".json"), ended):
        try:
            os.unlink(folders.live(sid))
        except OSError:
            pass


def end_cleared_threads(sid, pid, folders, now, began):
    # Codex's /clear starts a new thread in the same process and sends no end for the old one:
    # every other live Codex thread of that process ends as a cleared Claude Code session does.
    try:
        names = os.listdir(folders.sessions)
    except OSError:
        return
    for name in names:
        if not name.endswith(".json") or name == sid + ".json":
            continue
        other = name[:-5]
        if not plain(other):
            continue
        record = read_object(folders.live(other))
        if not record or record.get("session_id") != other or record.get("pid") != pid:
            continue
        if record.get("agent") not in ("codex", "codex-app") or record.get("starting") is True:
            continue
        lock = SessionLock(folders.locks, other)
        if not lock.take():
            continue
        try:
            record = read_object(folders.live(other))  # as it is now, under its lock
            if record and record.get("session_id") == other and record.get("pid") == pid:
                end_session(record, other, "codex", folders, now, "clear")
                applied = lock.memory.get("applied")
                lock.keep(applied=max(began, applied if isinstance(applied, int) else 0), ended=True)
        finally:
            lock.release()


def apply(event, kind, notification, agent, sid, folders, lock, began):
    now = time.time()
    live = folders.live(sid)
    record = read_object(live)
    if record is not None and record.get("session_id") != sid:
        record = None
    found = agent_process(agent)
    pid, tty = (found[0], terminal_name(found[1])) if found else (None, None)

    if kind == "SessionEnd":
        end_session(record, sid, agent, folders, now, event.get("reason"), text_of(event, "cwd"))
        lock.keep(applied=began, ended=True)
        return

    fresh = record is None
    if kind == "SessionStart":
        if fresh:
            sweep_locks(folders.locks, now)
        if agent == "codex" and event.get("source") == "clear" and pid is not None:
            end_cleared_threads(sid, pid, folders, now, began)
    elif record is None and lock.memory.get("ended") is True:
        return  # after its end, only a new start brings a session back

    if record is None:
        record = {"session_id": sid, "started": now}
        if agent == "codex" and kind == "SessionStart":
            replaced = placeholder_for(folders.sessions, tty, sid)
            if replaced:
                record["replaces"] = replaced
    if pid is not None:
        record["pid"] = pid
        if tty:
            record["tty"] = tty
        else:
            record.pop("tty", None)
    # The Codex app runs with no terminal; the command line runs in one.
    record["agent"] = "codex-app" if agent == "codex" and not record.get("tty") else agent
    if text_of(event, "cwd"):
        record["cwd"] = event["cwd"]
    elif not text_of(record, "cwd") and pid is not None:
        folder = working_folder(pid)
        if folder:
            record["cwd"] = folder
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
        elif kind == "Notification":  # idle_prompt: the agent waits for the developer
            if record.get("state") == "working":  # an interrupted turn has settled
                change(record, now, "done", None)
            elif record.get("state") == "shell" and pid is not None and not runs_background_shell(pid):
                change(record, now, "done", None)  # its background command has ended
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
