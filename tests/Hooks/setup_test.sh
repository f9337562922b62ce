#!/bin/bash
# The setup script, setup.sh: status, install, reinstall and uninstall on settings files that
# hold other hooks and settings, and on ones it must leave alone. Each scenario has its own HOME.
# usage: setup_test.sh <hooks folder> <scenario>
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
BASE_ENTRIES="$(printf '%s\n' \
  'Notification - command 10' 'PermissionRequest * command 10' 'PostToolUse * command 10' \
  'PreToolUse * command 10' 'SessionEnd - command 10' 'SessionStart startup|resume|clear|compact command 10' \
  'Stop - command 10' 'UserPromptSubmit - command 10')"

# The Claude Code the login shell finds (as the setup check finds it): a stand-in on the PATH
# that the developer's profile sets, reporting the version written with claude_version.
mkdir -p "$HOME/.local/bin"
cat > "$HOME/.local/bin/claude" <<STANDIN
#!/bin/sh
[ "\$1" = --version ] && echo "\$(cat '$T/claude-version') (Claude Code)"
STANDIN
chmod +x "$HOME/.local/bin/claude"
for profile in .profile .zprofile; do printf 'PATH="$HOME/.local/bin:$PATH"\n' > "$HOME/$profile"; done
claude_version() { echo "$1" > "$T/claude-version"; }
claude_version 2.0.76

scenario_install_cycle() {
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
  expect_eq "claude entries" "$(ours "$CLAUDE" | sort)" "$BASE_ENTRIES"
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
  local command; command="$(commands "$CLAUDE" UserPromptSubmit | tail -1)"
  local prompt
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
}

scenario_no_codex() {
  case_ "without ~/.codex, Codex is absent and left alone"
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
}

scenario_unparsable() {
  mkdir -p "$HOME/.claude" "$HOME/.codex"
  case_ "a settings file that does not parse is left alone, and report.sh is still copied"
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

  # Python would read these as numbers and write them back as Infinity or NaN.
  local text
  for text in '{"cleanupPeriodDays":1e400}' '{"n":-1e999}' '{"n":NaN}' '{"n":Infinity}'; do
    case_ "a settings file holding $text is unparsable and left alone"
    printf '%s' "$text" > "$CLAUDE"
    setup status
    expect_eq lines "$(out | head -2)" "$(printf 'bad-json ~/.claude/settings.json\nclaude missing')"
    setup install "$HOOKS"
    expect_eq status "$(status)" 1
    expect_eq "the file" "$(cat "$CLAUDE")" "$text"
  done
}

scenario_read_only() {
  mkdir -p "$HOME/.claude"
  printf '%s' "$OTHER_CLAUDE" > "$CLAUDE"
  chmod 0444 "$CLAUDE"
  case_ "a settings file without its owner's write bit is left alone (as $(id -un))"
  setup install "$HOOKS"
  expect_eq status "$(status)" 1
  expect_eq error "$(err)" "Couldn't write ~/.claude/settings.json (it is read-only)."
  expect_eq "the file" "$(cat "$CLAUDE")" "$OTHER_CLAUDE"
  expect_eq "its mode" "$(mode_of "$CLAUDE")" 444
  [ -e "$CLAUDE.bak-hud" ] && fail "a backup was made"
  case_ "an uninstall that would change a read-only file leaves it alone too"
  chmod 0644 "$CLAUDE"; setup install "$HOOKS"; chmod 0444 "$CLAUDE"; cp "$CLAUDE" "$T/installed"
  setup uninstall
  expect_eq "uninstall" "$(status)" 1
  expect_eq error "$(err)" "Couldn't write ~/.claude/settings.json (it is read-only)."
  cmp -s "$CLAUDE" "$T/installed" || fail "the file changed"
  printf '%s' "$OTHER_CLAUDE" > "$CLAUDE"
  # Another user can take part only where it can reach the scratch folder (a private TMPDIR hides it).
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 &&
     ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$(dirname "$T")"; then
    echo "skipped (as another user): $(dirname "$T") is out of that user's reach"
  elif [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    case_ "a settings file without its owner's write bit is left alone (as another user)"
    chown -R 65534:65534 "$T"
    chmod 0755 "$T"
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$HOME" bash "$SETUP" install "$HOOKS" > "$T/out" 2> "$T/err"
    expect_eq status "$?" 1
    expect_eq error "$(err)" "Couldn't write ~/.claude/settings.json (it is read-only)."
    expect_eq "the file" "$(cat "$CLAUDE")" "$OTHER_CLAUDE"
  fi
}

# Runs setup.sh with a PATH that holds no python3.
without_python() {
  mkdir -p "$T/nopython"
  bash_path="$(command -v bash)"
  env PATH="$T/nopython" "$bash_path" "$SETUP" "$@" > "$T/out" 2> "$T/err"; echo $? > "$T/status"
}

scenario_no_python() {
  case_ "without python3 and without ~/.codex, status says Codex is absent"
  without_python status
  expect_eq lines "$(out)" "$(printf 'claude missing\ncodex absent')"
  case "$(err)" in *"needs python3"*) ;; *) fail "unclear error: $(err)" ;; esac
  case_ "without python3 and with ~/.codex, status says Codex's hook is missing"
  mkdir -p "$HOME/.codex"
  without_python status
  expect_eq lines "$(out)" "$(printf 'claude missing\ncodex missing')"
}

scenario_symlink() {
  case_ "a linked settings file stays linked, and its backup goes beside the link"
  mkdir -p "$HOME/.claude" "$T/dotfiles/claude"
  printf '%s' "$OTHER_CLAUDE" > "$T/dotfiles/claude/settings.json"
  ln -s "$T/dotfiles/claude/settings.json" "$CLAUDE"
  setup install "$HOOKS"
  expect_eq status "$(status)" 0
  [ -L "$CLAUDE" ] || fail "the link was replaced"
  expect_eq "entries in the target" "$(ours "$T/dotfiles/claude/settings.json" | wc -l)" 8
  expect_eq "backup beside the link" "$(cat "$CLAUDE.bak-hud")" "$OTHER_CLAUDE"
  expect_eq "nothing beside the target" "$(ls -A "$T/dotfiles/claude")" settings.json
}

scenario_failure_events() {
  mkdir -p "$HOME/.claude"
  case_ "a Claude Code older than 2.1.78 gets no failure events"
  claude_version 2.1.77
  setup install "$HOOKS"
  expect_eq "entries" "$(ours "$CLAUDE" | sort)" "$BASE_ENTRIES"
  setup status
  expect_eq lines "$(out)" "$(printf 'claude ok\ncodex absent')"

  case_ "after an upgrade to 2.1.78 status asks for them, and the repair adds them"
  claude_version 2.1.78
  setup status
  expect_eq lines "$(out)" "$(printf 'claude missing\ncodex absent')"
  setup install "$HOOKS"
  expect_eq "entries" "$(ours "$CLAUDE" | sort)" "$(printf '%s\n' "$BASE_ENTRIES" \
    'PostToolUseFailure * command 10' 'StopFailure - command 10' | sort)"
  setup status
  expect_eq lines "$(out)" "$(printf 'claude ok\ncodex absent')"

  case_ "a later version keeps them"
  claude_version 2.1.201
  setup status
  expect_eq lines "$(out)" "$(printf 'claude ok\ncodex absent')"

  case_ "after a downgrade status asks for a repair, which takes them out"
  claude_version 2.1.9
  setup status
  expect_eq lines "$(out)" "$(printf 'claude missing\ncodex absent')"
  setup install "$HOOKS"
  expect_eq "entries" "$(ours "$CLAUDE" | sort)" "$BASE_ENTRIES"

  case_ "without a Claude Code that answers, none"
  rm -f "$HOME/.local/bin/claude"
  setup status
  expect_eq lines "$(out)" "$(printf 'claude ok\ncodex absent')"
}

scenario_usage() {
  case_ "usage errors"
  setup install
  expect_eq status "$(status)" 2
  setup install "$T/nowhere"
  expect_eq status "$(status)" 1
  case "$(err)" in *"no report.sh"*) ;; *) fail "unclear error: $(err)" ;; esac
}

run_scenario "${2:-}"
