#!/bin/bash
# The setup script, setup.sh: status, install, reinstall and uninstall on settings files that
# hold other hooks and settings, and on one that does not parse.
# usage: setup_test.sh <hooks folder>
source "$(dirname "$0")/lib.sh" "$1"

SETUP="$HOOKS/setup.sh"
CLAUDE="$HOME/.claude/settings.json"
CODEX="$HOME/.codex/hooks.json"
setup() { bash "$SETUP" "$@" > "$T/out" 2> "$T/err"; echo $? > "$T/status"; }
out() { cat "$T/out"; }
err() { cat "$T/err"; }
status() { cat "$T/status"; }
same_json() { python3 -c "import json,sys; sys.exit(json.load(open(sys.argv[1])) != json.loads(sys.argv[2]))" "$1" "$2"; }
# The commands registered for an event.
commands() {
  python3 - "$1" "$2" <<'PY'
import json, sys
for group in json.load(open(sys.argv[1])).get("hooks", {}).get(sys.argv[2], []):
    for hook in group.get("hooks", []):
        print(hook.get("command"))
PY
}
# Every event that holds our hook, with its matcher and timeout.
ours() {
  python3 - "$1" <<'PY'
import json, sys
for event, groups in json.load(open(sys.argv[1])).get("hooks", {}).items():
    for group in groups:
        for hook in group.get("hooks", []):
            if "/.claude/hud/report.sh" in hook.get("command", ""):
                print(event, group.get("matcher", "-"), hook["type"], hook.get("timeout"))
PY
}

OTHER_CLAUDE='{"model":"opus","permissions":{"allow":["Bash(ls:*)"]},"hooks":{"PreToolUse":[{"matcher":"Bash","hooks":[{"type":"command","command":"~/bin/guard.sh"}]}],"Stop":[{"hooks":[{"type":"command","command":"notify-send done","timeout":5}]}]}}'
OTHER_CODEX='{"hooks":{"Stop":[{"hooks":[{"type":"command","command":"say done"}]}]}}'
mkdir -p "$HOME/.claude" "$HOME/.codex"
printf '%s' "$OTHER_CLAUDE" > "$CLAUDE"
printf '%s' "$OTHER_CODEX" > "$CODEX"
printf '[features]\ncodex_hooks = true\n' > "$HOME/.codex/config.toml"
cp "$HOME/.codex/config.toml" "$T/config.toml"

case_ "status before any install"
setup status
expect_eq status "$(status)" 0
expect_eq lines "$(out)" "$(printf 'claude missing\ncodex missing')"

case_ "install registers the hook beside the other hooks"
setup install "$HOOKS"
expect_eq status "$(status)" 0
expect_eq output "$(out)" codex-changed
expect_eq errors "$(err)" ""
cmp -s "$HOOKS/report.sh" "$HUD/report.sh" || fail "report.sh is not a copy"
expect_eq "report.sh mode" "$(mode_of "$HUD/report.sh")" 700
expect_eq "claude entries" "$(ours "$CLAUDE" | sort)" "$(printf '%s\n' \
  'Notification - command 10' 'PermissionRequest * command 10' 'PostToolUse * command 10' \
  'PreToolUse * command 10' 'SessionEnd - command 10' 'SessionStart startup|resume|clear|compact command 10' \
  'Stop - command 10' 'UserPromptSubmit - command 10')"
expect_eq "codex entries" "$(ours "$CODEX" | sort)" "$(printf '%s\n' \
  'PermissionRequest * command 10' 'PostToolUse * command 10' 'PreToolUse * command 10' \
  'SessionStart startup|resume|clear command 10' 'Stop - command 10' 'UserPromptSubmit - command 10')"
expect_eq "other Claude hooks kept" "$(commands "$CLAUDE" PreToolUse | sed -n 1p)" "~/bin/guard.sh"
expect_eq "other Claude hooks kept" "$(commands "$CLAUDE" Stop | sed -n 1p)" "notify-send done"
expect_eq "other settings kept" "$(field "$CLAUDE" permissions.allow)" '["Bash(ls:*)"]'
expect_eq "other Codex hooks kept" "$(commands "$CODEX" Stop | sed -n 1p)" "say done"
expect_eq "backup" "$(cat "$CLAUDE.bak-hud")" "$OTHER_CLAUDE"
expect_eq "backup" "$(cat "$CODEX.bak-hud")" "$OTHER_CODEX"
cmp -s "$T/config.toml" "$HOME/.codex/config.toml" || fail "config.toml changed"
expect_eq "no other files" "$(ls -A "$HOME/.codex" | tr '\n' ' ')" "config.toml hooks.json hooks.json.bak-hud "

case_ "status after the install"
setup status
expect_eq lines "$(out)" "$(printf 'claude ok\ncodex ok')"

case_ "the registered command runs the hook as Claude Code runs it"
make_agent claude
command="$(commands "$CLAUDE" UserPromptSubmit | tail -1)"
prompt=$(event prompt '{"session_id":"s-1","transcript_path":"/t/s-1.jsonl","cwd":"/w","permission_mode":"default","hook_event_name":"UserPromptSubmit","prompt":"hi"}')
"$T/bin/claude" "$command" "$prompt"
expect_eq state "$(field "$HUD/sessions/s-1.json" state)" working

case_ "a reinstall changes nothing"
cp "$CLAUDE" "$T/claude.before"; cp "$CODEX" "$T/codex.before"
setup install "$HOOKS"
expect_eq status "$(status)" 0
expect_eq "no codex-changed" "$(out)" ""
cmp -s "$CLAUDE" "$T/claude.before" || fail "settings.json rewritten"
cmp -s "$CODEX" "$T/codex.before" || fail "hooks.json rewritten"
expect_eq "backup untouched" "$(cat "$CLAUDE.bak-hud")" "$OTHER_CLAUDE"

case_ "an install puts back a missing entry without doubling the others"
python3 - "$CLAUDE" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
del settings["hooks"]["SessionEnd"]
settings["hooks"]["Stop"][-1]["hooks"][0]["timeout"] = 600
json.dump(settings, open(sys.argv[1], "w"))
PY
setup status
expect_eq "missing" "$(out)" "$(printf 'claude missing\ncodex ok')"
setup install "$HOOKS"
expect_eq "only Codex's file left alone" "$(out)" ""
expect_eq "entries" "$(ours "$CLAUDE" | wc -l)" 8
expect_eq "stop" "$(ours "$CLAUDE" | grep '^Stop')" "Stop - command 10"

case_ "uninstall takes out only its own entries"
setup uninstall
expect_eq status "$(status)" 0
expect_eq "no entries" "$(ours "$CLAUDE")$(ours "$CODEX")" ""
same_json "$CLAUDE" "$OTHER_CLAUDE" || fail "Claude settings differ from the original: $(cat "$CLAUDE")"
same_json "$CODEX" "$OTHER_CODEX" || fail "Codex hooks differ from the original: $(cat "$CODEX")"
[ -f "$CLAUDE.bak-hud-uninstall" ] && [ -f "$CODEX.bak-hud-uninstall" ] || fail "no uninstall backups"
expect_eq "backup holds the entries" "$(ours "$CLAUDE.bak-hud-uninstall" | wc -l)" 8
setup status
expect_eq lines "$(out)" "$(printf 'claude missing\ncodex missing')"

case_ "without ~/.codex, Codex is absent and left alone"
rm -rf "$HOME/.codex" "$CLAUDE"*
setup status
expect_eq lines "$(out)" "$(printf 'claude missing\ncodex absent')"
setup install "$HOOKS"
expect_eq status "$(status)" 0
expect_eq output "$(out)" ""
[ -e "$HOME/.codex" ] && fail "~/.codex was made"
expect_eq "a new settings file" "$(ours "$CLAUDE" | wc -l)" 8
expect_eq "its mode" "$(mode_of "$CLAUDE")" 600
setup uninstall
expect_eq "uninstalled to an empty object" "$(cat "$CLAUDE" | tr -d ' \n')" "{}"

case_ "a settings file that does not parse is left alone, and report.sh is still copied"
rm -rf "$HUD"
mkdir -p "$HOME/.codex"
printf '{"hooks": {"Stop": [' > "$CLAUDE"
cp "$CLAUDE" "$T/broken"
setup status
expect_eq status "$(status)" 0
expect_eq lines "$(out)" "$(printf 'bad-json ~/.claude/settings.json\nclaude missing\ncodex missing')"
setup install "$HOOKS"
expect_eq "status" "$(status)" 1
case "$(err)" in *"settings.json isn't valid JSON"*) ;; *) fail "unclear error: $(err)" ;; esac
cmp -s "$CLAUDE" "$T/broken" || fail "the broken file was edited"
[ -e "$CLAUDE.bak-hud" ] && fail "a backup of the broken file was made"
cmp -s "$HOOKS/report.sh" "$HUD/report.sh" || fail "report.sh not copied"
expect_eq "Codex still registered" "$(out)" codex-changed
setup uninstall
expect_eq "uninstall fails on it too" "$(status)" 1
cmp -s "$CLAUDE" "$T/broken" || fail "the broken file was edited by uninstall"

case_ "usage errors"
setup install
expect_eq status "$(status)" 2
setup install "$T/nowhere"
expect_eq status "$(status)" 1
case "$(err)" in *"no report.sh"*) ;; *) fail "unclear error: $(err)" ;; esac

finish
