#!/bin/bash
# The hook, report.sh, driven by recorded event sequences the way Claude Code and Codex run
# it: a fake agent process runs `sh -c "<hook> <agent>"` with each event on standard input.
# usage: report_test.sh <hooks folder>
source "$(dirname "$0")/lib.sh" "$1"

ID=7b0e3c52-4a8f-4c1e-9d55-0f6a2b9c1d01
LIVE="$HUD/sessions/$ID.json"
ENDED="$HUD/history/$ID.json"
HOOK="'$HOOKS/report.sh' claude"
make_agent claude
make_agent codex
agent_pid() { cat "$T/agent.pid"; }
run_claude() { "$T/bin/claude" "$HOOK" "$@"; }
base() { echo "\"session_id\":\"$ID\",\"transcript_path\":\"$HOME/.claude/projects/-w-app/$ID.jsonl\",\"permission_mode\":\"default\""; }

start=$(event start "{$(base),\"hook_event_name\":\"SessionStart\",\"source\":\"startup\",\"model\":\"claude-opus-4\"}")
prompt=$(event prompt "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"UserPromptSubmit\",\"prompt\":\"fix the tests\"}")
pre=$(event pre "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"PreToolUse\",\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"make test\"},\"tool_use_id\":\"toolu_01\"}")
asks=$(event asks "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"Notification\",\"message\":\"Claude needs your permission to use Bash\",\"notification_type\":\"permission_prompt\"}")
post=$(event post "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"PostToolUse\",\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"make test\"},\"tool_use_id\":\"toolu_01\",\"tool_response\":{\"stdout\":\"ok\"}}")
stop=$(event stop "{$(base),\"hook_event_name\":\"Stop\",\"stop_hook_active\":false}")
idle=$(event idle "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"Notification\",\"message\":\"Claude is waiting for your input\",\"notification_type\":\"idle_prompt\"}")
other=$(event other "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"Notification\",\"message\":\"Signed in\",\"notification_type\":\"auth_success\"}")
sub=$(event sub "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"SubagentStop\",\"stop_hook_active\":false}")
end=$(event end "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"SessionEnd\",\"reason\":\"prompt_input_exit\"}")
asked=$(event asked "{$(base),\"cwd\":\"/w/app\",\"hook_event_name\":\"PermissionRequest\",\"tool_name\":\"Bash\",\"tool_input\":{}}")

case_ "a start writes a new session that is no finished turn"
TERM_PROGRAM=xterm run_claude "$start"
expect_eq state "$(field "$LIVE" state)" idle
expect_eq detail "$(field "$LIVE" detail)" starting
expect_eq agent "$(field "$LIVE" agent)" claude
expect_eq pid "$(field "$LIVE" pid)" "$(agent_pid)"
expect_eq "since is started" "$(field "$LIVE" since)" "$(field "$LIVE" started)"
expect_eq transcript "$(field "$LIVE" transcript)" "$HOME/.claude/projects/-w-app/$ID.jsonl"
expect_eq terminal "$(field "$LIVE" terminal)" xterm
expect_eq "no cwd yet" "$(field "$LIVE" cwd)" ""
expect_eq "file mode" "$(mode_of "$LIVE")" 600
for folder in "$HUD" "$HUD/sessions" "$HUD/hook-locks"; do expect_eq "mode of $folder" "$(mode_of "$folder")" 700; done
expect_eq "nothing but the session file" "$(ls -A "$HUD/sessions")" "$ID.json"
STARTED=$(field "$LIVE" started)

case_ "a prompt starts a turn"
run_claude "$prompt"
expect_eq state "$(field "$LIVE" state)" working
expect_eq "no detail" "$(field "$LIVE" detail)" ""
expect_eq cwd "$(field "$LIVE" cwd)" /w/app
expect_eq "started kept" "$(field "$LIVE" started)" "$STARTED"
expect_eq "turn started" "$(field "$LIVE" turn_started)" "$(field "$LIVE" since)"
WORKING_SINCE=$(field "$LIVE" since)

case_ "a tool run keeps the turn's since and names the tool"
run_claude "$pre"
expect_eq state "$(field "$LIVE" state)" working
expect_eq detail "$(field "$LIVE" detail)" Bash
expect_eq since "$(field "$LIVE" since)" "$WORKING_SINCE"

case_ "a permission prompt during a tool run waits, and the answer works on"
run_claude "$asks"
expect_eq state "$(field "$LIVE" state)" waiting
expect_eq detail "$(field "$LIVE" detail)" permission
run_claude "$post"
expect_eq state "$(field "$LIVE" state)" working
expect_eq detail "$(field "$LIVE" detail)" Bash
run_claude "$asked"
expect_eq "a permission request waits too" "$(field "$LIVE" state)/$(field "$LIVE" detail)" waiting/permission
run_claude "$post"

case_ "other notifications and subagent stops change nothing"
before="$(cat "$LIVE")"
run_claude "$other" "$sub"
expect_eq "file" "$(cat "$LIVE")" "$before"

case_ "stop ends the turn; a repeated stop keeps it as it was"
run_claude "$stop"
expect_eq state "$(field "$LIVE" state)" done
expect_eq "cwd kept when the event has none" "$(field "$LIVE" cwd)" /w/app
DONE_SINCE=$(field "$LIVE" since)
run_claude "$stop"
expect_eq since "$(field "$LIVE" since)" "$DONE_SINCE"

case_ "an interrupted turn is settled by idle_prompt"
run_claude "$prompt" "$pre"
expect_eq state "$(field "$LIVE" state)" working
run_claude "$idle"
expect_eq state "$(field "$LIVE" state)" done
IDLE_SINCE=$(field "$LIVE" since)
run_claude "$idle"
expect_eq "idle_prompt on a finished turn changes nothing" "$(field "$LIVE" since)" "$IDLE_SINCE"

case_ "a background shell at stop is a shell turn; without one, done"
run_claude "$prompt" @shell "$stop" @noshell
expect_eq state "$(field "$LIVE" state)" shell
run_claude "$prompt" "$stop"
expect_eq state "$(field "$LIVE" state)" done

case_ "a start of a live session refreshes its process only"
run_claude "$prompt"
SINCE=$(field "$LIVE" since)
run_claude "$start"
expect_eq state "$(field "$LIVE" state)" working
expect_eq since "$(field "$LIVE" since)" "$SINCE"
expect_eq pid "$(field "$LIVE" pid)" "$(agent_pid)"
expect_eq "started kept" "$(field "$LIVE" started)" "$STARTED"

case_ "the end moves the session to history; only a start brings it back"
LAST_UPDATED=$(field "$LIVE" updated)
run_claude "$end"
expect_eq "live file" "$(field "$LIVE" state)" "<no file>"
expect_eq reason "$(field "$ENDED" end_reason)" prompt_input_exit
expect_eq "last activity kept" "$(field "$ENDED" updated)" "$LAST_UPDATED"
expect_eq "ended is a time" "$(python3 -c "import json;v=json.load(open('$ENDED'))['ended'];print(v>=$LAST_UPDATED)")" True
expect_eq "history mode" "$(mode_of "$ENDED")" 600
expect_eq "history folder mode" "$(mode_of "$HUD/history")" 700
run_claude "$stop" "$prompt" "$asks"
expect_eq "late events after the end" "$(field "$LIVE" state)" "<no file>"
run_claude "$start"
expect_eq "a new start" "$(field "$LIVE" state)" idle

case_ "an event of a session the hook has never seen starts its file"
rm -f "$HUD/sessions/"*.json
run_claude "$pre"
expect_eq state "$(field "$LIVE" state)" working

case_ "an event older than the file's last one is dropped"
before="$(cat "$LIVE")"
printf '{"applied":%s,"ended":false}' 99999999999000000000 > "$HUD/hook-locks/$ID.lock"
run_claude "$stop"
expect_eq "file" "$(cat "$LIVE")" "$before"
rm -f "$HUD/hook-locks/$ID.lock"

case_ "concurrent events for one session leave one whole file"
pids=()
for i in $(seq 1 24); do
  if [ $((i % 2)) -eq 0 ]; then e="$pre"; else e="$post"; fi
  sh -c "$HOOK" < "$e" & pids+=($!)
done
wait "${pids[@]}"
expect_eq state "$(field "$LIVE" state)" working
expect_eq "no temporary files left" "$(ls -A "$HUD/sessions")" "$ID.json"

case_ "a Codex start in the start line's terminal replaces its placeholder"
if script -qec true /dev/null >/dev/null 2>&1; then
  CID=019a7b2e-codex-real
  PLACE=5e1f2d3c-0000-4000-8000-00000000c0de
  cstart=$(event cstart "{\"session_id\":\"$CID\",\"hook_event_name\":\"SessionStart\",\"cwd\":\"/w/app\",\"source\":\"startup\",\"model\":\"gpt-5-codex\",\"transcript_path\":null}")
  # As the program's Codex start line does: an inner shell writes the placeholder with its
  # terminal and its own process id, then becomes codex.
  cat > "$T/codex-start.sh" <<'START'
f="$1"; shift
sh -c 'T=$(tty) P=$$; printf "{\"session_id\":\"%s\",\"agent\":\"codex\",\"starting\":true,\"tty\":\"%s\",\"pid\":%s,\"state\":\"idle\",\"detail\":\"starting\",\"label\":\"New Codex session\",\"since\":1,\"started\":1,\"updated\":1}" "$2" "$T" "$P" > "$1"; shift 2; exec "$@"' sh "$f" "$@"
START
  script -qec "bash '$T/codex-start.sh' '$HUD/sessions/$PLACE.json' '$PLACE' '$T/bin/codex' \"'$HOOKS/report.sh' codex\" '$cstart'" /dev/null > /dev/null
  expect_eq replaces "$(field "$HUD/sessions/$CID.json" replaces)" "$PLACE"
  expect_eq agent "$(field "$HUD/sessions/$CID.json" agent)" codex
  expect_eq "same terminal" "$(field "$HUD/sessions/$CID.json" tty)" "$(field "$HUD/sessions/$PLACE.json" tty)"
  expect_eq "same process" "$(field "$HUD/sessions/$CID.json" pid)" "$(field "$HUD/sessions/$PLACE.json" pid)"
  case "$(field "$HUD/sessions/$CID.json" tty)" in /dev/pts/*) ;; *) fail "tty is not a pts device" ;; esac
else
  echo "SKIP: no pseudo-terminal (script) for the Codex start" >&2
fi

case_ "a Codex session with no terminal up the process tree is the Codex app"
APP=019a7b2e-codex-app
astart=$(event astart "{\"session_id\":\"$APP\",\"hook_event_name\":\"SessionStart\",\"cwd\":\"/w/app\",\"source\":\"startup\"}")
setsid -w "$T/bin/codex" "'$HOOKS/report.sh' codex" "$astart" < /dev/null
expect_eq agent "$(field "$HUD/sessions/$APP.json" agent)" codex-app
expect_eq "no replaced session" "$(field "$HUD/sessions/$APP.json" replaces)" ""

case_ "hostile ids and broken input write nothing and print nothing"
rm -rf "$HUD"
for id in '"../escape"' '"a/b"' '""' '"."' '".."' '"-rf"' '"x\u0001y"' '5' 'null'; do
  e=$(event hostile "{\"session_id\":$id,\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\"}")
  run_claude "$e"
done
printf 'not json' > "$T/broken.json"; run_claude "$T/broken.json"
printf '[1,2]' > "$T/array.json"; run_claude "$T/array.json"
expect_eq "files written" "$(find "$HUD" -type f 2>/dev/null | wc -l)" 0
expect_eq "nothing outside" "$(ls -A "$HOME/.claude" 2>/dev/null | grep -v '^hud$')" ""

case_ "HUD_SKIP=1 does nothing; HUD_ROOT moves the data folder"
HUD_SKIP=1 run_claude "$prompt"
expect_eq "skipped" "$(find "$HUD" -type f 2>/dev/null | wc -l)" 0
HUD_ROOT="$T/elsewhere" run_claude "$prompt"
expect_eq "elsewhere" "$(field "$T/elsewhere/sessions/$ID.json" state)" working

finish
