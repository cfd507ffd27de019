#!/usr/bin/env bash
# An include file that the run may not read is named with the reason. Where
# permission bits do not stop a read (a run as root) the test is skipped.
# usage: unreadable_include.sh <kestrom>
set -u
exe=$1
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
cd "$work"
printf '*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*INCLUDE\nlocked.k\n*END\n' > deck.k
printf '*OUTPUT\n0.001\n' > locked.k
chmod 000 locked.k
if cat locked.k > /dev/null 2>&1; then
  echo "skipped: this user reads files whatever their permission bits"
  exit 77
fi
out=$(timeout 120 "$exe" i=deck.k 2>&1 < /dev/null)
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq 1 ] || fail "exit code $rc, expected 1"
grep -Eq '^ Error in command \*INCLUDE at line 4 in file deck\.k$' <<<"$out" || fail "no context line"
grep -Eq '^ Can not find file$' <<<"$out" || fail "no message line"
grep -Eq '^ locked\.k \(not readable\)$' <<<"$out" || fail "no file and reason"
exit 0
