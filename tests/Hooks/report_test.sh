#!/bin/bash
# The hook, report.sh, driven by recorded event sequences the way Claude Code and Codex run
# it: a fake agent process runs `sh -c "<hook> <agent>"` with each event on standard input.
# Each scenario has its own HOME and session id.
# usage: report_test.sh <hooks folder> <scenario>
source "$(dirname "$0")/lib.sh" "$1"

HOOK="'$HOOKS/report.sh' claude"
CODEX_HOOK="'$HOOKS/report.sh' codex"
agent_pid() { cat "$T/agent.pid"; }
agent_tty() { local t; t="$(cat "$T/agent.tty")"; [ "$t" = none ] || echo "$t"; }
run_claude() { "$T/bin/claude" "$HOOK" "$@"; }
live() { echo "$HUD/sessions/$1.json"; }
ended() { echo "$HUD/history/$1.json"; }

# The events of one Claude Code session, as files named after the event: $start, $prompt, ...
claude_events() {
  ID="$1"
  LIVE="$(live "$ID")"
  ENDED="$(ended "$ID")"
  local base="\"session_id\":\"$ID\",\"transcript_path\":\"$HOME/.claude/projects/-w-app/$ID.jsonl\",\"permission_mode\":\"default\""
  start=$(event start "{$base,\"hook_event_name\":\"SessionStart\",\"source\":\"startup\",\"model\":\"claude-opus-4\"}")
  prompt=$(event prompt "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"UserPromptSubmit\",\"prompt\":\"fix the tests\"}")
  pre=$(event pre "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"PreToolUse\",\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"make test\"},\"tool_use_id\":\"toolu_01\"}")
  asks=$(event asks "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"Notification\",\"message\":\"Claude needs your permission to use Bash\",\"notification_type\":\"permission_prompt\"}")
  post=$(event post "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"PostToolUse\",\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"make test\"},\"tool_use_id\":\"toolu_01\",\"tool_response\":{\"stdout\":\"ok\"}}")
  stop=$(event stop "{$base,\"hook_event_name\":\"Stop\",\"stop_hook_active\":false}")
  idle=$(event idle "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"Notification\",\"message\":\"Claude is waiting for your input\",\"notification_type\":\"idle_prompt\"}")
  other=$(event other "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"Notification\",\"message\":\"Signed in\",\"notification_type\":\"auth_success\"}")
  sub=$(event sub "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"SubagentStop\",\"stop_hook_active\":false}")
  end=$(event end "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"SessionEnd\",\"reason\":\"prompt_input_exit\"}")
  asked=$(event asked "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"PermissionRequest\",\"tool_name\":\"Bash\",\"tool_input\":{}}")
  failed=$(event failed "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"StopFailure\",\"error_type\":\"rate_limit\",\"error\":\"rate_limit_error\",\"error_message\":\"429 Too Many Requests\"}")
  toolfailed=$(event toolfailed "{$base,\"cwd\":\"/w/app\",\"hook_event_name\":\"PostToolUseFailure\",\"tool_name\":\"Edit\",\"tool_input\":{},\"tool_use_id\":\"toolu_02\",\"error\":\"String to replace not found\",\"is_interrupt\":false}")
}

scenario_life() {
  make_agent claude
  claude_events 7b0e3c52-4a8f-4c1e-9d55-0f6a2b9c1d01

  case_ "a start writes a new session that is no finished turn"
  TERM_PROGRAM=xterm run_claude "$start"
  expect_eq state "$(field "$LIVE" state)" idle
  expect_eq detail "$(field "$LIVE" detail)" starting
  expect_eq agent "$(field "$LIVE" agent)" claude
  expect_eq pid "$(field "$LIVE" pid)" "$(agent_pid)"
  expect_eq "since is started" "$(field "$LIVE" since)" "$(field "$LIVE" started)"
  expect_eq transcript "$(field "$LIVE" transcript)" "$HOME/.claude/projects/-w-app/$ID.jsonl"
  expect_eq terminal "$(field "$LIVE" terminal)" xterm
  expect_eq "the agent's working folder, as the event names none" "$(field "$LIVE" cwd)" "$(pwd -P)"
  expect_eq "file mode" "$(mode_of "$LIVE")" 600
  for folder in "$HUD" "$HUD/sessions" "$HUD/hook-locks"; do expect_eq "mode of $folder" "$(mode_of "$folder")" 700; done
  expect_eq "nothing but the session file" "$(ls -A "$HUD/sessions")" "$ID.json"
  local STARTED; STARTED=$(field "$LIVE" started)

  case_ "a prompt starts a turn"
  run_claude "$prompt"
  expect_eq state "$(field "$LIVE" state)" working
  expect_eq "no detail" "$(field "$LIVE" detail)" ""
  expect_eq cwd "$(field "$LIVE" cwd)" /w/app
  expect_eq "started kept" "$(field "$LIVE" started)" "$STARTED"
  expect_eq "turn started" "$(field "$LIVE" turn_started)" "$(field "$LIVE" since)"
  local WORKING_SINCE; WORKING_SINCE=$(field "$LIVE" since)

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
  local before; before="$(cat "$LIVE")"
  run_claude "$other" "$sub"
  expect_eq "file" "$(cat "$LIVE")" "$before"

  case_ "stop ends the turn; a repeated stop keeps it as it was"
  run_claude "$stop"
  expect_eq state "$(field "$LIVE" state)" done
  expect_eq "cwd kept when the event has none" "$(field "$LIVE" cwd)" /w/app
  local DONE_SINCE; DONE_SINCE=$(field "$LIVE" since)
  run_claude "$stop"
  expect_eq since "$(field "$LIVE" since)" "$DONE_SINCE"

  case_ "an interrupted turn is settled by idle_prompt"
  run_claude "$prompt" "$pre"
  expect_eq state "$(field "$LIVE" state)" working
  run_claude "$idle"
  expect_eq state "$(field "$LIVE" state)" done
  local IDLE_SINCE; IDLE_SINCE=$(field "$LIVE" since)
  run_claude "$idle"
  expect_eq "idle_prompt on a finished turn changes nothing" "$(field "$LIVE" since)" "$IDLE_SINCE"

  case_ "a start of a live session refreshes its process only"
  run_claude "$prompt"
  local SINCE; SINCE=$(field "$LIVE" since)
  run_claude "$start"
  expect_eq state "$(field "$LIVE" state)" working
  expect_eq since "$(field "$LIVE" since)" "$SINCE"
  expect_eq pid "$(field "$LIVE" pid)" "$(agent_pid)"
  expect_eq "started kept" "$(field "$LIVE" started)" "$STARTED"

  case_ "the end moves the session to history; only a start brings it back"
  local LAST_UPDATED; LAST_UPDATED=$(field "$LIVE" updated)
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
}

scenario_failed_turns() {
  make_agent claude
  claude_events 3c1f9a7e-5b2d-4e8a-9f10-failed000001

  case_ "a turn that ends on an API error ends like a stop"
  run_claude "$start" "$prompt" "$pre"
  run_claude "$failed"
  expect_eq state "$(field "$LIVE" state)" done
  expect_eq "no detail" "$(field "$LIVE" detail)" ""

  case_ "a tool that failed after its permission was granted works on"
  run_claude "$prompt" "$pre" "$asks"
  expect_eq state "$(field "$LIVE" state)/$(field "$LIVE" detail)" waiting/permission
  run_claude "$toolfailed"
  expect_eq state "$(field "$LIVE" state)/$(field "$LIVE" detail)" working/Edit
}

scenario_shell_settles() {
  make_agent claude
  claude_events 0d4e6f70-1a2b-4c3d-8e9f-shell0000001

  case_ "a background shell at stop is a shell turn; without one, done"
  run_claude "$start" "$prompt" @shell "$stop" @noshell
  expect_eq state "$(field "$LIVE" state)" shell
  run_claude "$prompt" "$stop"
  expect_eq state "$(field "$LIVE" state)" done

  case_ "idle_prompt keeps a shell turn while its background command runs"
  run_claude "$prompt" @shell "$stop" "$idle" @noshell
  expect_eq state "$(field "$LIVE" state)" shell

  case_ "idle_prompt settles a shell turn whose background command has ended"
  run_claude "$idle"
  expect_eq state "$(field "$LIVE" state)" done
}

# The agent under the names it really runs as: each records its own pid and terminal.
scenario_agent_names() {
  make_agent claude
  bash_named node
  bash_named worker
  bash_named 2.1.201
  bash_named claude.exe
  local pty=0
  have_pty && pty=1 || echo "SKIP: no pseudo-terminal (script): terminals are not checked" >&2
  # name | how the agent starts ("$A" is the agent's body; "$C" its hook command and event)
  local n=0
  while IFS='|' read -r name how <&3; do
    n=$((n + 1))
    case_ "an agent running as $name"
    local id="names-$n"
    local e; e=$(event "names-$n" "{\"session_id\":\"$id\",\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\"}")
    rm -f "$T/agent.pid" "$T/agent.tty"
    printf "A='%s'; C=\"%s\"; E='%s'; B='%s'; %s\n" "$T/bin/claude" "$HOOK" "$e" "$T/bin" "$how" > "$T/run.sh"
    if [ $pty -eq 1 ]; then script -qec "bash '$T/run.sh'" /dev/null < /dev/null > /dev/null
    else setsid -w bash "$T/run.sh" < /dev/null; fi
    expect_eq pid "$(field "$(live "$id")" pid)" "$(agent_pid)"
    expect_eq tty "$(field "$(live "$id")" tty)" "$(agent_tty)"
  done 3<<'TABLE'
claude, by its name|"$A" "$C" "$E"
claude.exe|"$B/claude.exe" "$A" "$C" "$E"
2.1.201, the native build|"$B/2.1.201" "$A" "$C" "$E"
2.1.201, its hook through one more shell|HOOK_VIA=bash "$B/2.1.201" "$A" "$C" "$E"
node running a script|"$B/node" "$A" "$C" "$E"
node with argv[0] claude, a worker between it and the hook|HOOK_VIA="$B/worker" bash -c 'exec -a claude "$0" "$@"' "$B/node" "$A" "$C" "$E"
TABLE

  case_ "a tree of shells only records no process"
  local id=names-shells
  local e; e=$(event shells "{\"session_id\":\"$id\",\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\"}")
  # Orphaned (its parent gone, the shell is adopted by the first process), then hooks as an agent would.
  setsid -f sh -c 'parent() { sed -n "s/^PPid:[[:space:]]*//p" /proc/$$/status; }
                   while [ "$(cat /proc/$(parent)/comm)" = setsid ]; do sleep 0.01; done
                   [ "$(parent)" = 1 ] || parent > "$1/reaper"
                   sh -c "$2" < "$3"; : > "$1/shells.done"' sh "$T" "$HOOK" "$e" < /dev/null > /dev/null 2>&1
  wait_for "[ -e '$T/shells.done' ]"
  if [ -e "$T/reaper" ]; then
    echo "SKIP: orphans are adopted by process $(cat "$T/reaper"), not the first process" >&2
  else
    expect_eq state "$(field "$(live "$id")" state)" working
    expect_eq "no pid" "$(field "$(live "$id")" pid)" ""
    expect_eq "no tty" "$(field "$(live "$id")" tty)" ""
  fi
}

scenario_concurrency() {
  make_agent claude
  claude_events 5f2a8c31-9d4e-4b7a-a1c2-concurrent01

  case_ "concurrent events for one session leave one whole file"
  local pids=() i e
  for i in $(seq 1 24); do
    if [ $((i % 2)) -eq 0 ]; then e="$pre"; else e="$post"; fi
    sh -c "$HOOK" < "$e" & pids+=($!)
  done
  wait "${pids[@]}"
  expect_eq state "$(field "$LIVE" state)" working
  expect_eq "no temporary files left" "$(ls -A "$HUD/sessions")" "$ID.json"
}

scenario_codex_start() {
  make_agent codex
  case_ "a Codex start in the start line's terminal replaces its placeholder"
  if have_pty; then
    local CID=019a7b2e-codex-real PLACE=5e1f2d3c-0000-4000-8000-00000000c0de
    local cstart
    cstart=$(event cstart "{\"session_id\":\"$CID\",\"hook_event_name\":\"SessionStart\",\"cwd\":\"/w/app\",\"source\":\"startup\",\"model\":\"gpt-5-codex\",\"transcript_path\":null}")
    # As the program's Codex start line does: an inner shell writes the placeholder with its
    # terminal and its own process id, then becomes codex.
    cat > "$T/codex-start.sh" <<'START'
f="$1"; shift
sh -c 'T=$(tty) P=$$; printf "{\"session_id\":\"%s\",\"agent\":\"codex\",\"starting\":true,\"tty\":\"%s\",\"pid\":%s,\"state\":\"idle\",\"detail\":\"starting\",\"label\":\"New Codex session\",\"since\":1,\"started\":1,\"updated\":1}" "$2" "$T" "$P" > "$1"; shift 2; exec "$@"' sh "$f" "$@"
START
    mkdir -p "$HUD/sessions"
    script -qec "bash '$T/codex-start.sh' '$HUD/sessions/$PLACE.json' '$PLACE' '$T/bin/codex' \"$CODEX_HOOK\" '$cstart'" /dev/null > /dev/null
    expect_eq replaces "$(field "$(live $CID)" replaces)" "$PLACE"
    expect_eq agent "$(field "$(live $CID)" agent)" codex
    expect_eq "same terminal" "$(field "$(live $CID)" tty)" "$(field "$(live $PLACE)" tty)"
    expect_eq "same process" "$(field "$(live $CID)" pid)" "$(field "$(live $PLACE)" pid)"
    case "$(field "$(live $CID)" tty)" in /dev/pts/*) ;; *) fail "tty is not a pts device" ;; esac
  else
    echo "SKIP: no pseudo-terminal (script) for the Codex start" >&2
  fi

  case_ "a Codex session with no terminal up the process tree is the Codex app"
  local APP=019a7b2e-codex-app
  local astart; astart=$(event astart "{\"session_id\":\"$APP\",\"hook_event_name\":\"SessionStart\",\"cwd\":\"/w/app\",\"source\":\"startup\"}")
  setsid -w "$T/bin/codex" "$CODEX_HOOK" "$astart" < /dev/null
  expect_eq agent "$(field "$(live $APP)" agent)" codex-app
  expect_eq pid "$(field "$(live $APP)" pid)" "$(agent_pid)"
  expect_eq "no replaced session" "$(field "$(live $APP)" replaces)" ""
}

scenario_codex_clear() {
  make_agent codex
  local OLD=019b0000-codex-old NEW=019b0001-codex-new ELSE=019b0002-codex-else PLACE=019b0003-codex-placeholder
  codex_event() { event "$1" "{\"session_id\":\"$2\",\"hook_event_name\":\"$3\",\"cwd\":\"/w/app\",\"transcript_path\":null,\"model\":\"gpt-5-codex\"$4}"; }
  local ostart oprompt ostop nstart
  ostart=$(codex_event ostart $OLD SessionStart ',"source":"startup"')
  oprompt=$(codex_event oprompt $OLD UserPromptSubmit ',"turn_id":"t1","prompt":"hi"')
  ostop=$(codex_event ostop $OLD Stop ',"turn_id":"t1","stop_hook_active":false,"last_assistant_message":null')
  nstart=$(codex_event nstart $NEW SessionStart ',"source":"clear"')

  case_ "Codex /clear ends the cleared thread of the same process into history"
  # One Codex process: the old thread's turn, a pause, the new thread's start and a late stop
  # of the old thread.
  setsid -w "$T/bin/codex" "$CODEX_HOOK" "$ostart" "$oprompt" "$ostop" @pause "$nstart" "$ostop" < /dev/null &
  local agent=$!
  wait_for "[ \"\$(field '$(live $OLD)' state)\" = done ]"
  local pid; pid="$(agent_pid)"
  # Another Codex process's thread, and a start placeholder with this process's pid: both stay.
  printf '{"session_id":"%s","agent":"codex-app","pid":%s,"state":"done","since":1,"started":1,"updated":1}' \
    "$ELSE" "$$" > "$(live $ELSE)"
  printf '{"session_id":"%s","agent":"codex","starting":true,"pid":%s,"state":"idle","detail":"starting","since":1,"started":1,"updated":1}' \
    "$PLACE" "$pid" > "$(live $PLACE)"
  local updated; updated="$(field "$(live $OLD)" updated)"
  : > "$T/go"
  wait $agent
  expect_eq "the old live file, after a late stop too" "$(field "$(live $OLD)" state)" "<no file>"
  expect_eq "its history" "$(field "$(ended $OLD)" end_reason)" clear
  expect_eq "its last activity" "$(field "$(ended $OLD)" updated)" "$updated"
  expect_eq "the new thread" "$(field "$(live $NEW)" state)/$(field "$(live $NEW)" detail)" idle/starting
  expect_eq "its process" "$(field "$(live $NEW)" pid)" "$pid"
  expect_eq "another process's thread" "$(field "$(live $ELSE)" state)" done
  expect_eq "the placeholder" "$(field "$(live $PLACE)" starting)" true
}

# The stand-in for a version manager's shim: it marks that it ran, waits as shims cost, then
# runs the real python3.
make_shim() {
  mkdir -p "$T/shim"
  cat > "$T/shim/python3" <<SHIM
#!/bin/sh
: > "$T/shim.ran"
sleep 0.15
exec /usr/bin/python3 "\$@"
SHIM
  chmod +x "$T/shim/python3"
}

scenario_python_choice() {
  make_agent claude
  claude_events 6a7b8c9d-0e1f-4a2b-8c3d-python000001
  make_shim
  case_ "a shim first on PATH is never run when /usr/bin/python3 exists"
  if [ -x /usr/bin/python3 ]; then
    PATH="$T/shim:$PATH" run_claude "$prompt"
    expect_eq state "$(field "$LIVE" state)" working
    [ -e "$T/shim.ran" ] && fail "the shim ran"
  else
    echo "SKIP: no /usr/bin/python3" >&2
  fi
}

# A writer of the given size into the hook; its exit status (141: the hook closed the pipe).
write_into() {  # bytes, environment..., then the hook command
  local bytes="$1"; shift
  head -c "$bytes" /dev/zero | env "$@"
  echo "${PIPESTATUS[0]}"
}

scenario_skip_and_root() {
  make_agent claude
  claude_events 8e9f0a1b-2c3d-4e5f-9a0b-skiproot0001

  case_ "HUD_SKIP=1 does nothing; HUD_ROOT moves the data folder"
  HUD_SKIP=1 run_claude "$prompt"
  expect_eq "skipped" "$(find "$HUD" -type f 2>/dev/null | wc -l)" 0
  HUD_ROOT="$T/elsewhere" run_claude "$prompt"
  expect_eq "elsewhere" "$(field "$T/elsewhere/sessions/$ID.json" state)" working

  case_ "every early exit reads the whole event first"
  local nopy="$T/report-without-python.sh"
  # As on a machine without python3: neither the system's nor one on PATH.
  sed 's#/usr/bin/python3#/nonexistent/python3#g' "$HOOKS/report.sh" > "$nopy"
  mkdir -p "$T/nopath"
  for tool in cat; do ln -sf "$(command -v $tool)" "$T/nopath/$tool"; done
  expect_eq "HUD_SKIP, 8 MB" "$(write_into 8388608 HUD_SKIP=1 sh -c "$HOOK")" 0
  expect_eq "no python3, 8 MB" "$(write_into 8388608 PATH="$T/nopath" "$(command -v bash)" "$nopy" claude)" 0
  expect_eq "over the event cap" "$(write_into $((64 * 1048576 + 4096)) sh -c "$HOOK")" 0
  expect_eq "nothing written" "$(find "$HUD" -type f 2>/dev/null | wc -l)" 0
}

scenario_hostile() {
  make_agent claude
  case_ "hostile ids and broken input write nothing and print nothing"
  local id e
  for id in '"../escape"' '"a/b"' '""' '"."' '".."' '"-rf"' '"x\u0001y"' '5' 'null'; do
    e=$(event hostile "{\"session_id\":$id,\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\"}")
    run_claude "$e"
  done
  printf 'not json' > "$T/broken.json"; run_claude "$T/broken.json"
  printf '[1,2]' > "$T/array.json"; run_claude "$T/array.json"
  expect_eq "files written" "$(find "$HUD" -type f 2>/dev/null | wc -l)" 0
  expect_eq "nothing outside" "$(ls -A "$HOME/.claude" 2>/dev/null | grep -v '^hud$')" ""

  case_ "ids too long for their files, and ids of invalid UTF-8, write nothing"
  local long251; long251=$(printf 'x%.0s' $(seq 251))
  e=$(event long "{\"session_id\":\"$long251\",\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\"}"); run_claude "$e"
  printf '{"session_id":"abc\xff","hook_event_name":"UserPromptSubmit","cwd":"/w"}' > "$T/bad1.json"
  printf '{"session_id":"abc\xfe","hook_event_name":"UserPromptSubmit","cwd":"/w"}' > "$T/bad2.json"
  run_claude "$T/bad1.json" "$T/bad2.json"
  expect_eq "files written" "$(find "$HUD" -type f -name '*.json' 2>/dev/null | wc -l)" 0

  case_ "the longest plain id is written, through a short temporary name"
  local long250; long250=$(printf 'y%.0s' $(seq 250))
  e=$(event long250 "{\"session_id\":\"$long250\",\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\"}"); run_claude "$e"
  expect_eq state "$(field "$(live "$long250")" state)" working
  # Two-byte characters: the temporary name cuts the id at a character, within 32 bytes.
  local wide; wide=$(printf '\xc3\xa9%.0s' $(seq 120))
  e=$(event wide "{\"session_id\":\"$wide\",\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\"}")
  strace -f -qq -e trace=openat,rename -o "$T/trace" sh -c "$HOOK" < "$e"
  expect_eq state "$(field "$(live "$wide")" state)" working
  # strace writes the bytes of "é" as \303\251.
  local made; made="$(grep -o 'sessions/\.[^"]*\.tmp-[^"]*"' "$T/trace" | sort -u | sed 's#^sessions/##; s#"$##')"
  expect_eq "the temporary's form" "$(printf '%s\n' "$made" | grep -cE '^\.(\\303\\251){16}\.tmp-[A-Za-z0-9]{6}$')" 1
  [ -n "$made" ] || fail "no temporary seen in the trace: $(grep -c . "$T/trace") lines"

  case_ "other texts of invalid UTF-8 are written with U+FFFD"
  printf '{"session_id":"utf-ok","hook_event_name":"UserPromptSubmit","cwd":"/w/a\xffb"}' > "$T/badcwd.json"
  run_claude "$T/badcwd.json"
  expect_eq cwd "$(python3 -c 'import json,sys; print(ascii(json.load(open(sys.argv[1]))["cwd"]))' "$(live utf-ok)")" "'/w/a\\ufffdb'"

  case_ "a tool response nested deeper than the parser goes still counts"
  python3 - "$T/deep.json" <<'PY'
import sys
deep = '{"a":' * 3000 + '"x\\"]}"' + '}' * 3000
with open(sys.argv[1], "w") as f:
    f.write('{"session_id":"deep-1","hook_event_name":"PostToolUse","tool_name":"Bash","tool_input":{"command":"make"},'
            '"tool_response":[' + deep + ',' + '[' * 2000 + ']' * 2000 + '],"cwd":"/w/deep","n":1e2}')
PY
  run_claude "$T/deep.json"
  expect_eq "state" "$(field "$(live deep-1)" state)/$(field "$(live deep-1)" detail)" working/Bash
  expect_eq "a member after the nested one" "$(field "$(live deep-1)" cwd)" /w/deep

  case_ "a number out of range in a session file is read as null and never written as Infinity"
  printf '{"session_id":"range-1","agent":"claude","state":"done","since":1,"started":1,"updated":1,"turn_started":1e400,"x":NaN}' \
    > "$(live range-1)"
  e=$(event range "{\"session_id\":\"range-1\",\"hook_event_name\":\"UserPromptSubmit\",\"cwd\":\"/w\",\"big\":-1e999}")
  run_claude "$e"
  expect_eq state "$(field "$(live range-1)" state)" working
  python3 -c 'import json,sys; json.loads(open(sys.argv[1]).read(), parse_constant=lambda c: sys.exit("not JSON: " + c))' \
    "$(live range-1)" || fail "the file holds no plain JSON: $(cat "$(live range-1)")"
}

run_scenario "${2:-}"
