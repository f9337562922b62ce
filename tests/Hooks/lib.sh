# Shared pieces of the hook's shell tests: a temporary HOME, fake agents, JSON look-ups and
# checks that report every failure and make the test fail at its end. Every run of a test
# script is one scenario with a HOME of its own, so scenarios run side by side.
# usage: source lib.sh <hooks folder>; ...; run_scenario <name>

set -u
HOOKS="$(cd "$1" && pwd)"
T="$(mktemp -d)"
trap 'jobs -p | xargs -r kill 2>/dev/null; rm -rf "$T"' EXIT
FAILED=0
CASE="?"

export HOME="$T/home dir"   # a blank in the home folder's path: commands must quote it
mkdir -p "$HOME"
unset HUD_ROOT HUD_SKIP TERM_PROGRAM
HUD="$HOME/.claude/hud"

case_() { CASE="$1"; }

fail() {
  echo "FAIL [$CASE]: $*" >&2
  FAILED=1
}

expect_eq() {  # what got want
  [ "$2" = "$3" ] || fail "$1: got '$2', want '$3'"
}

# The value of a key of a JSON file ("" when the key is missing, "<no file>" without a file).
if command -v jq >/dev/null 2>&1; then
  field() {
    [ -e "$1" ] || { echo "<no file>"; return; }
    jq -r --arg p "$2" 'getpath($p | split(".")) | if . == null then "" elif type == "object" or type == "array" then tojson else tostring end' "$1"
  }
else
  field() {
    python3 - "$1" "$2" <<'PY'
import json, sys
try:
    with open(sys.argv[1]) as f:
        value = json.load(f)
except FileNotFoundError:
    print("<no file>"); sys.exit()
for key in sys.argv[2].split("."):
    value = value.get(key) if isinstance(value, dict) else None
if value is None:
    print("")
elif isinstance(value, bool):
    print("true" if value else "false")
elif isinstance(value, (dict, list)):
    print(json.dumps(value, separators=(",", ":")))
else:
    print(value)
PY
  }
fi

mode_of() { stat -c %a "$1"; }

# Waits up to ten seconds for a condition (a shell command).
wait_for() {
  local deadline=$((SECONDS + 10))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || { fail "timed out waiting for: $1"; return 1; }
    sleep 0.02
  done
}

# A fake agent: a program named after the agent (its process name is the agent's) that
# runs a hook command for each event file the way the agents do, `sh -c <command>` with the
# event on standard input, and fails the test when the hook prints or exits non-zero.
# "@shell" starts a command through a shell snapshot in the background, "@noshell" ends it,
# "@stay" keeps the agent alive (until the test ends) after its events, "@pause" waits until
# the test makes the file "go". With HOOK_VIA set to
# a program, each hook runs through that program (a worker process between agent and hook).
# The agent writes its pid to agent.pid and its terminal (or "none") to agent.tty.
make_agent() {
  mkdir -p "$T/bin" "$T/shell-snapshots"
  : > "$T/shell-snapshots/snapshot-bash.sh"
  cat > "$T/bin/$1" <<AGENT
#!/bin/bash
command="\$1"; shift
echo \$\$ > "$T/agent.pid"
tty 2>/dev/null > "$T/agent.tty" || echo none > "$T/agent.tty"
for event in "\$@"; do
  case "\$event" in
    @shell)
      bash -c "source '$T/shell-snapshots/snapshot-bash.sh' && sleep 60; true" < /dev/null > /dev/null 2>&1 &
      echo \$! > "$T/shell.pid"
      for _ in \$(seq 500); do grep -q shell-snapshots "/proc/\$!/cmdline" 2>/dev/null && break; sleep 0.01; done ;;
    @noshell)  # the command's shell and what it runs
      shell="\$(cat "$T/shell.pid")"
      kill \$(cat /proc/\$shell/task/*/children 2>/dev/null) "\$shell"; wait ;;
    @stay) exec sleep 60 ;;
    @pause) while [ ! -e "$T/go" ]; do sleep 0.01; done ;;
    *)
      if [ -n "\${HOOK_VIA:-}" ]; then
        "\$HOOK_VIA" -c 'sh -c "\$1" < "\$2"; status=\$?; exit \$status' via "\$command" "\$event" > "$T/hook.out"
      else
        sh -c "\$command" < "\$event" > "$T/hook.out"
      fi
      status=\$?
      [ ! -s "$T/hook.out" ] || echo "hook printed: \$(cat "$T/hook.out")" >> "$T/agent.errors"
      [ \$status -eq 0 ] || echo "hook exited \$status" >> "$T/agent.errors"
      ;;
  esac
done
AGENT
  chmod +x "$T/bin/$1"
}

# Writes an event file: event <name> <json>
event() { printf '%s' "$2" > "$T/$1.json"; echo "$T/$1.json"; }

# A copy of bash under another name: its process name is that name.
bash_named() { mkdir -p "$T/bin"; cp "$(command -v bash)" "$T/bin/$1"; }

have_pty() { script -qec true /dev/null >/dev/null 2>&1; }

# Runs the scenario function "scenario_<name>" and reports.
run_scenario() {
  declare -F "scenario_${1:-}" >/dev/null || { echo "no such scenario: ${1:-}" >&2; exit 2; }
  "scenario_$1"
  finish
}

finish() {
  if [ -s "$T/agent.errors" ]; then CASE=agent; fail "$(cat "$T/agent.errors")"; fi
  if [ "$FAILED" -ne 0 ]; then echo "some checks failed" >&2; exit 1; fi
  echo "all checks passed"
}
