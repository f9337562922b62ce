#!/usr/bin/env bash
# Runs one test program as a single process with its tests in a shuffled order, under a
# temporary folder of its own, and fails when the program fails or leaves anything there.
set -uo pipefail
program="$1"
shift
parent="${TMPDIR:-/tmp}"
scratch="$(mktemp -d -p "$parent" whole-XXXXXX)" || exit 1
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
TMPDIR="$scratch" "$program" --gtest_shuffle --gtest_brief=1 "$@"
status=$?
left="$(cd "$scratch" && find . -mindepth 1 -maxdepth 1 | sort)"
if [ -n "$left" ]; then
  echo "$(basename "$program") left these in its temporary folder:"
  echo "$left"
  # What they hold, so the test that wrote them can be found.
  (cd "$scratch" && find . -mindepth 2 -printf '%TT %p\n' | sort | head -40)
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
