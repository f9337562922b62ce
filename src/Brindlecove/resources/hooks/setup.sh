#!/bin/bash
''':'
# Registers Brindlecove's hook (report.sh) with Claude Code and Codex.
#   setup.sh status                   one line per agent: "claude ok|missing", "codex ok|missing|absent",
#                                     and "bad-json <file>" for a settings file that does not parse
#   setup.sh install <hooks folder>   copies <hooks folder>/report.sh to ~/.claude/hud/report.sh and
#                                     registers it in ~/.claude/settings.json and, when ~/.codex
#                                     exists, ~/.codex/hooks.json; prints "codex-changed" when the
#                                     Codex file changed
#   setup.sh uninstall                takes out its own entries again
# Claude Code's failure events (StopFailure, PostToolUseFailure) are registered only when the
# Claude Code found on the login shell's PATH reports 2.1.78 or later: an older one skips a
# settings file naming an event it does not know.
# Every other entry of those files is kept; each file is backed up beside itself (beside the
# link, for a linked file) before it changes (.bak-hud, .bak-hud-uninstall); a file that does
# not parse or that its owner made read-only is never edited, and ~/.codex/config.toml never is. Exit status 0 on success; errors go to standard error.
# This file is both a bash script (these lines) and the Python program below them.
if ! command -v python3 >/dev/null 2>&1; then
  if [ "${1:-}" = status ]; then
    echo "claude missing"
    if [ -d "$HOME/.codex" ]; then echo "codex missing"; else echo "codex absent"; fi
  fi
  echo "Brindlecove's hook needs python3, which isn't installed." >&2
  exit 1
fi
exec python3 -I -S "$0" "$@"
'''

import json
import os
import re
import shlex
import subprocess
import sys

TIMEOUT = 10  # seconds: the hook is quick, and an agent never waits long for it
TOOLS = "*"
# Which events the hook needs, with the matcher of each (None: no matcher).
CLAUDE_EVENTS = [
    ("SessionStart", "startup|resume|clear|compact"),
    ("UserPromptSubmit", None),
    ("PreToolUse", TOOLS),
    ("PostToolUse", TOOLS),
    ("PermissionRequest", TOOLS),
    ("Notification", None),
    ("Stop", None),
    ("SessionEnd", None),
]
# Claude Code skips a whole settings file that names an event it does not know, so these are
# registered only for a Claude Code that has them.
CLAUDE_FAILURE_EVENTS = [
    ("StopFailure", None),
    ("PostToolUseFailure", TOOLS),
]
FAILURE_EVENTS_SINCE = (2, 1, 78)
CODEX_EVENTS = [
    ("SessionStart", "startup|resume|clear"),
    ("UserPromptSubmit", None),
    ("PreToolUse", TOOLS),
    ("PostToolUse", TOOLS),
    ("PermissionRequest", TOOLS),
    ("Stop", None),
]
OURS = "/.claude/hud/report.sh"

HOME = os.path.expanduser("~")
INSTALLED = os.path.join(HOME, ".claude", "hud")
REPORT = os.path.join(INSTALLED, "report.sh")
CLAUDE_FILE = os.path.join(HOME, ".claude", "settings.json")
CODEX_FOLDER = os.path.join(HOME, ".codex")
CODEX_FILE = os.path.join(CODEX_FOLDER, "hooks.json")


class Unreadable(Exception):
    pass


class ReadOnly(Exception):
    pass


def claude_version():
    # The version of the Claude Code found as the setup check finds it (the login shell's
    # `command -v claude`), as a tuple; None when there is none or it does not say.
    shell = "/bin/zsh" if os.path.exists("/bin/zsh") else "/bin/sh"
    try:
        found = subprocess.run([shell, "-lc", "command -v claude"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=15)
        program = found.stdout.decode("utf-8", "replace").strip().splitlines()
        if found.returncode != 0 or not program or not program[-1].startswith("/"):
            return None
        answer = subprocess.run([program[-1], "--version"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=15)
    except (OSError, subprocess.SubprocessError):
        return None
    match = re.match(r"\s*v?(\d+)\.(\d+)\.(\d+)", answer.stdout.decode("utf-8", "replace"))
    return tuple(int(part) for part in match.groups()) if match else None


def claude_events():
    version = claude_version()
    if version is not None and version >= FAILURE_EVENTS_SINCE:
        return CLAUDE_EVENTS + CLAUDE_FAILURE_EVENTS
    return CLAUDE_EVENTS


def no_number_out_of_range(text):
    # Python reads 1e400 as infinity and would write "Infinity" back, which is not JSON.
    value = float(text)
    if value - value != 0:
        raise ValueError("number out of range")
    return value


def no_int_out_of_range(text):
    value = int(text)
    if abs(value) > sys.float_info.max:
        raise ValueError("number out of range")
    return value


def no_constant(text):
    raise ValueError("%s is not JSON" % text)


def shown(path):
    # A path as the developer reads it: the home folder as "~".
    if path == HOME or path.startswith(HOME.rstrip("/") + "/"):
        return "~" + path[len(HOME.rstrip("/")):]
    return path


def command_for(agent):
    return "%s %s" % (shlex.quote(REPORT), agent)


def load(path):
    # The file's settings (an empty object when it does not exist or holds only blanks);
    # Unreadable when it does not parse or has a shape the hooks cannot be put into.
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except FileNotFoundError:
        return {}
    except OSError as e:
        raise Unreadable("%s can't be read (%s)" % (shown(path), e.strerror))
    if not raw.strip():
        return {}
    try:
        value = json.loads(raw.decode("utf-8"), parse_float=no_number_out_of_range, parse_int=no_int_out_of_range,
                           parse_constant=no_constant)
    except (UnicodeDecodeError, ValueError):
        raise Unreadable("%s isn't valid JSON" % shown(path))
    if not isinstance(value, dict):
        raise Unreadable("%s isn't a JSON object" % shown(path))
    hooks = value.get("hooks", {})
    if not isinstance(hooks, dict) or any(not isinstance(groups, list) for groups in hooks.values()):
        raise Unreadable("%s has a \"hooks\" entry of another shape" % shown(path))
    return value


def is_ours(hook):
    return isinstance(hook, dict) and isinstance(hook.get("command"), str) and OURS in hook["command"]


def group_for(agent, matcher):
    group = {}
    if matcher is not None:
        group["matcher"] = matcher
    group["hooks"] = [{"type": "command", "command": command_for(agent), "timeout": TIMEOUT}]
    return group


def without_ours(groups):
    # The groups less our hooks; a group that held only ours goes too.
    kept = []
    for group in groups:
        if isinstance(group, dict) and isinstance(group.get("hooks"), list):
            hooks = [h for h in group["hooks"] if not is_ours(h)]
            if len(hooks) != len(group["hooks"]):
                if not hooks:
                    continue
                group = dict(group, hooks=hooks)
        kept.append(group)
    return kept


def ours_in(groups):
    return [(g, h) for g in groups if isinstance(g, dict) and isinstance(g.get("hooks"), list)
            for h in g["hooks"] if is_ours(h)]


def registered(settings, agent, events):
    settings = dict(settings)
    hooks = dict(settings.get("hooks", {}))
    wanted = dict(events)
    for event in list(hooks):
        if event not in wanted and ours_in(hooks[event]):
            hooks[event] = without_ours(hooks[event])
            if not hooks[event]:
                del hooks[event]
    for event, matcher in events:
        groups = hooks.get(event, [])
        desired = group_for(agent, matcher)
        found = ours_in(groups)
        if len(found) == 1 and found[0][0] == desired:
            continue
        hooks[event] = without_ours(groups) + [desired]
    settings["hooks"] = hooks
    return settings


def unregistered(settings):
    if "hooks" not in settings:
        return settings
    settings = dict(settings)
    hooks = dict(settings["hooks"])
    for event in list(hooks):
        if ours_in(hooks[event]):
            hooks[event] = without_ours(hooks[event])
            if not hooks[event]:
                del hooks[event]
    if hooks:
        settings["hooks"] = hooks
    else:
        del settings["hooks"]
    return settings


def complete(settings, agent, events):
    # Every event it needs holds the hook, and no other event does.
    if not (os.path.isfile(REPORT) and os.access(REPORT, os.X_OK)):
        return False
    command = command_for(agent)
    hooks = settings.get("hooks", {})
    for event, _ in events:
        if not any(h.get("type") == "command" and h.get("command") == command for _, h in ours_in(hooks.get(event, []))):
            return False
    wanted = dict(events)
    return not any(event not in wanted and ours_in(groups) for event, groups in hooks.items())


def write_atomic(path, data, mode):
    folder, name = os.path.split(path)
    temporary = os.path.join(folder, ".%s.tmp-%s" % (name, os.urandom(6).hex()))
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def ensure_folder(path):
    if os.path.isdir(path):
        return
    ensure_folder(os.path.dirname(path))
    try:
        os.mkdir(path, 0o700)
    except FileExistsError:
        pass


def save(path, old, new, backup):
    # Writes the changed settings (backing the old file up first); True when it changed.
    if new == old:
        return False
    target = os.path.realpath(path)  # a settings file linked from elsewhere stays linked
    mode = 0o600
    try:
        mode = os.stat(target).st_mode & 0o7777
        if not mode & 0o200:  # the owner made it read-only: a rename would replace it anyway
            raise ReadOnly()
        with open(target, "rb") as f:
            before = f.read()
        write_atomic(path + backup, before, 0o600)  # beside the link, never inside its target's folder
    except FileNotFoundError:
        ensure_folder(os.path.dirname(target))
    text = json.dumps(new, indent=2, ensure_ascii=False) + "\n"
    write_atomic(target, text.encode("utf-8"), mode)
    return True


def targets(events=True):
    # (agent, file, events) for each agent that has a place for the hook (the events are
    # left empty when not asked for: finding them runs the Claude Code found).
    found = [("claude", CLAUDE_FILE, claude_events() if events else [])]
    if os.path.isdir(CODEX_FOLDER):
        found.append(("codex", CODEX_FILE, CODEX_EVENTS))
    return found


def status():
    lines = []
    for agent, path, events in targets():
        try:
            state = "ok" if complete(load(path), agent, events) else "missing"
        except Unreadable:
            lines.append("bad-json " + shown(path))
            state = "missing"
        lines.append("%s %s" % (agent, state))
    if not os.path.isdir(CODEX_FOLDER):
        lines.append("codex absent")
    print("\n".join(lines))
    return 0


def install(folder):
    source = os.path.join(folder, "report.sh")
    try:
        with open(source, "rb") as f:
            report = f.read()
    except OSError:
        print("There is no report.sh in %s." % folder, file=sys.stderr)
        return 1
    problems = []
    try:
        ensure_folder(INSTALLED)
        write_atomic(REPORT, report, 0o700)
    except OSError as e:
        print("Couldn't copy the hook to %s (%s)." % (shown(REPORT), e.strerror), file=sys.stderr)
        return 1
    for agent, path, events in targets():
        try:
            old = load(path)
            changed = save(path, old, registered(old, agent, events), ".bak-hud")
        except Unreadable as e:
            problems.append("%s, so it was left alone. Fix it and open Brindlecove again." % e)
            continue
        except ReadOnly:
            problems.append("Couldn't write %s (it is read-only)." % shown(path))
            continue
        except OSError as e:
            problems.append("Couldn't write %s (%s)." % (shown(path), e.strerror))
            continue
        if changed and agent == "codex":
            print("codex-changed")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def uninstall():
    problems = []
    for _, path, _ in targets(events=False):
        if not os.path.exists(path):
            continue
        try:
            old = load(path)
            save(path, old, unregistered(old), ".bak-hud-uninstall")
        except Unreadable as e:
            problems.append("%s, so it was left alone: its hook entries are still in it." % e)
        except ReadOnly:
            problems.append("Couldn't write %s (it is read-only)." % shown(path))
        except OSError as e:
            problems.append("Couldn't write %s (%s)." % (shown(path), e.strerror))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def main(arguments):
    if arguments[:1] == ["status"] and len(arguments) == 1:
        return status()
    if arguments[:1] == ["install"] and len(arguments) == 2:
        return install(arguments[1])
    if arguments[:1] == ["uninstall"] and len(arguments) == 1:
        return uninstall()
    print("usage: setup.sh status | install <hooks folder> | uninstall", file=sys.stderr)
    return 2


sys.exit(main(sys.argv[1:]))
