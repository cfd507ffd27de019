#!/usr/bin/env bash
# A run whose screen output goes to a file: no carriage returns, every
# progress bar and time estimate a line of its own.
# usage: screen_lines.sh <kestrom> <deck>
set -u
exe=$1; deck=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deck" "$work/"
cd "$work"
timeout 120 "$exe" "i=$(basename "$deck")" > screen.txt 2>&1 < /dev/null
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; cat -A screen.txt; exit 1; }
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
! grep -q $'\r' screen.txt || fail "a carriage return in the output"
grep -Eq '^ +[0-9]+% \|=*  *\| Reading input$' screen.txt || fail "no progress line of its own"
grep -Eq '^ Estimated time to complete: [0-9]+h:[0-9]+m:[0-9]+s$' screen.txt ||
  fail "no time estimate line of its own"
grep -Eq '^ Time, dt: ' screen.txt || fail "no time line"
grep -q 'Estimated time to complete.*Time, dt' screen.txt && fail "an estimate runs into the next line"
exit 0
