#!/usr/bin/env python3
"""Writes the session log, sessions.html in the data folder, from the hook's
session files (sessions/<id>.json) and the ended sessions' files
(history/<id>.json).

The data folder is the one the program uses: $HUD_ROOT when it is set and not
empty, else ~/.claude/hud. With "--summarize" the page is rebuilt the same way
(the summary is the page); nothing is printed in either mode.

The page is written atomically (a private temporary file beside it, then a
rename), files that are not regular, too large or not JSON objects are left
out, and every text from the files is escaped before it goes into the page.
"""

import datetime
import html
import json
import os
import stat
import sys
import tempfile

READ_CAP = 4 * 1024 * 1024


def data_folder():
    root = os.environ.get("HUD_ROOT") or os.path.join(os.path.expanduser("~"), ".claude", "hud")
    return os.path.normpath(os.path.abspath(root))


def records(folder):
    """Every readable JSON object in the folder's .json files."""
    found = []
    try:
        names = sorted(os.listdir(folder))
    except OSError:
        return found
    for name in names:
        if not name.endswith(".json"):
            continue
        path = os.path.join(folder, name)
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)  # a FIFO must not block us
            with os.fdopen(fd, "rb") as f:
                info = os.fstat(f.fileno())
                if not stat.S_ISREG(info.st_mode) or info.st_size > READ_CAP:
                    continue
                value = json.loads(f.read().decode("utf-8", "replace"))
        except (OSError, ValueError):
            continue
        if isinstance(value, dict) and isinstance(value.get("session_id"), str):
            found.append(value)
    return found


def text(value):
    return value if isinstance(value, str) else ""


def number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    return float(value)


def when(value):
    seconds = number(value)
    if seconds is None:
        return ""
    try:
        moment = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
    except (OverflowError, OSError, ValueError):
        return ""
    return moment.strftime("%Y-%m-%d %H:%M UTC")


def title(record):
    label = text(record.get("label"))
    if label:
        return label
    cwd = text(record.get("cwd"))
    return os.path.basename(cwd.rstrip("/")) or record["session_id"]


def cell(value):
    return "<td>" + html.escape(value, quote=True) + "</td>"


def table(heading, columns, rows):
    out = ["<h2>" + html.escape(heading) + " (" + str(len(rows)) + ")</h2>"]
    if not rows:
        out.append("<p>None.</p>")
        return out
    out.append("<table><tr>" + "".join("<th>" + c + "</th>" for c in columns) + "</tr>")
    for row in rows:
        out.append("<tr>" + "".join(cell(v) for v in row) + "</tr>")
    out.append("</table>")
    return out


def page(root):
    live = records(os.path.join(root, "sessions"))
    ended = records(os.path.join(root, "history"))
    live.sort(key=lambda r: number(r.get("since")) or 0, reverse=True)
    ended.sort(key=lambda r: number(r.get("ended")) or 0, reverse=True)

    live_rows = [[title(r), text(r.get("agent")) or "claude", text(r.get("state")), text(r.get("cwd")),
                  when(r.get("since")), r["session_id"]] for r in live]
    ended_rows = [[title(r), text(r.get("agent")) or "claude", text(r.get("end_reason")), text(r.get("cwd")),
                   when(r.get("ended")), r["session_id"]] for r in ended]

    lines = [
        "<!DOCTYPE html>",
        "<html><head><meta charset=\"utf-8\"><title>Sessions</title>",
        "<style>body{font:14px -apple-system,sans-serif;margin:2em}"
        "table{border-collapse:collapse}td,th{padding:4px 10px;text-align:left;border-bottom:1px solid #ddd}"
        "</style></head><body>",
        "<h1>Sessions</h1>",
    ]
    lines += table("Live", ["Title", "Agent", "State", "Folder", "Since", "Id"], live_rows)
    lines += table("Ended", ["Title", "Agent", "Reason", "Folder", "Ended", "Id"], ended_rows)
    lines.append("</body></html>")
    return "\n".join(lines) + "\n"


def write_atomically(path, content):
    folder = os.path.dirname(path)
    fd, temporary = tempfile.mkstemp(prefix=".sessions-", suffix=".part", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(content)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def main(arguments):
    root = data_folder()
    if not os.path.isdir(root):
        return 1
    try:
        write_atomically(os.path.join(root, "sessions.html"), page(root))
    except OSError:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
