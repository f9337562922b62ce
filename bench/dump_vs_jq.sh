#!/usr/bin/env bash
# Times `brindlecove --dump` on a fresh, already-migrated copy of a generated data folder of
# 1,000 live and 10,000 ended sessions (a new copy for every run, since a dump sweeps its folder),
# beside its floor in the same run: bench_dump_floor, a plain loop that lists both folders and
# reads and parses every file with nlohmann/json on one thread; and beside the time jq takes to
# read and parse the same files (`jq -s length`). Memory: the dump's peak beside the peak of a
# dump of an empty data folder (mostly the linked libraries).
# Usage: bench/dump_vs_jq.sh [build folder] [runs] [ended sessions]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
ended="${3:-10000}"
program="$build/bin/brindlecove"
floor="$build/bench/bench_dump_floor"
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
[ -x "$floor" ] || { echo "no $floor: build it first" >&2; exit 1; }
command -v jq >/dev/null || { echo "jq is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/template" "$ended" <<'PY'
import json, os, sys
root = sys.argv[1]
ended = int(sys.argv[2])
for d in ("sessions", "history", "state", "home", "config"):
    os.makedirs(os.path.join(root, d), exist_ok=True)
order = []
for i in range(1000):
    sid = "00000000-0000-4000-8000-%012d" % i
    order.append(sid)
    rec = {"session_id": sid, "cwd": "/Users/dana/src/p%d" % (i % 40), "tty": "/dev/ttys%03d" % i,
           "state": ["working", "waiting", "done", "shell"][i % 4], "since": 1714564800 + i,
           "started": 1714560000 + i, "updated": 1714564800 + i, "agent": "claude" if i % 3 else "codex"}
    json.dump(rec, open(os.path.join(root, "sessions", sid + ".json"), "w"))
for i in range(ended):
    sid = "10000000-0000-4000-8000-%012d" % i
    rec = {"session_id": sid, "cwd": "/Users/dana/src/p%d" % (i % 40), "ended": 1714000000 + i,
           "end_reason": "process_gone", "agent": "claude"}
    json.dump(rec, open(os.path.join(root, "history", sid + ".json"), "w"))
projects = [{"name": "P%d" % k, "places": [], "sessions": order[k * 10:(k + 1) * 10]} for k in range(20)]
ledger = {"version": 1, "closed": {"discarded": [], "hidden": [], "saved": []}, "places": {"seeded": True},
          "projects": projects,
          "sessions": {"flagged": [], "incinerated": [], "knownTitles": {}, "order": order, "seen": {}}}
json.dump(ledger, open(os.path.join(root, "state", "ledger.json"), "w"))
open(os.path.join(root, "state", ".migrated-from-defaults"), "w").close()
PY

mkdir -p "$work/empty/state" "$work/empty/home" "$work/empty/config"
: > "$work/empty/state/.migrated-from-defaults"

now() { date +%s.%N; }
dump_total=0; jq_total=0; floor_total=0; peak=0; empty_peak=0; floor_peak=0
for ((r = 1; r <= runs; r++)); do
  /usr/bin/time -f "%M" -o "$work/mem" env HUD_ROOT="$work/empty" HOME="$work/empty/home" \
    XDG_CONFIG_HOME="$work/empty/config" "$program" --dump >/dev/null
  mem=$(tail -1 "$work/mem"); [ "$mem" -gt "$empty_peak" ] && empty_peak=$mem

  rm -rf "$work/run" && cp -R "$work/template" "$work/run"
  start=$(now)
  /usr/bin/time -f "%M" -o "$work/mem" "$floor" "$work/run" >/dev/null
  end=$(now)
  floor_total=$(echo "$floor_total + $end - $start" | bc -l)
  mem=$(tail -1 "$work/mem"); [ "$mem" -gt "$floor_peak" ] && floor_peak=$mem

  rm -rf "$work/run" && cp -R "$work/template" "$work/run"
  start=$(now)
  /usr/bin/time -f "%M" -o "$work/mem" env HUD_ROOT="$work/run" HOME="$work/run/home" \
    XDG_CONFIG_HOME="$work/run/config" "$program" --dump >/dev/null
  end=$(now)
  dump_total=$(echo "$dump_total + $end - $start" | bc -l)
  mem=$(tail -1 "$work/mem"); [ "$mem" -gt "$peak" ] && peak=$mem

  rm -rf "$work/run" && cp -R "$work/template" "$work/run"
  start=$(now)
  find "$work/run/sessions" "$work/run/history" -name '*.json' -print0 | xargs -0 cat | jq -s length >/dev/null
  end=$(now)
  jq_total=$(echo "$jq_total + $end - $start" | bc -l)
done
dump=$(echo "$dump_total / $runs" | bc -l)
jqt=$(echo "$jq_total / $runs" | bc -l)
floort=$(echo "$floor_total / $runs" | bc -l)
printf 'ended: %d   dump: %.3f s   floor: %.3f s   dump/floor: %.2f   jq -s length: %.3f s   dump/jq: %.2f\n' \
  "$ended" "$dump" "$floort" "$(echo "$dump / $floort" | bc -l)" "$jqt" "$(echo "$dump / $jqt" | bc -l)"
printf 'peak memory: dump %d KiB   empty-folder dump %d KiB   above empty %d KiB   floor %d KiB   (%d runs)\n' \
  "$peak" "$empty_peak" "$((peak - empty_peak))" "$floor_peak" "$runs"
