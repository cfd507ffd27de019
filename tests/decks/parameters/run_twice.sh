#!/usr/bin/env bash
# Runs the solver twice on one deck, each time in a fresh folder, and checks
# that both runs write the same "[ COMMAND FILE PARAMETERS ]" section.
# usage: run_twice.sh <kestrom> <deck>
set -u
exe=$1; deck=$2
section() {
  local work
  work=$(mktemp -d)
  cp "$deck" "$work/"
  (cd "$work" && timeout 120 "$exe" "i=$(basename "$deck")" > /dev/null 2>&1) || {
    echo "run failed"; rm -rf "$work"; return 1; }
  sed -n '/^\[ COMMAND FILE PARAMETERS \]/,/^\[ /p' "$work/kestrom.info"
  rm -rf "$work"
}
first=$(section) || exit 1
second=$(section) || exit 1
[ -n "$first" ] || { echo "no parameter section"; exit 1; }
[ "$first" == "$second" ] || { echo "runs differ"; echo "$first"; echo "$second"; exit 1; }
exit 0
