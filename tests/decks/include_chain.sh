#!/usr/bin/env bash
# Runs the solver on a chain of include files, each including the next, under
# a small limit of open file descriptors, and checks that the time card after
# the first include is read and the run ends normally.
# usage: include_chain.sh <kestrom> <depth> <descriptor limit>
set -u
exe=$1; depth=$2; descriptors=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '*KEYWORD\n*INCLUDE\nchain_1.k\n*TIME\n      0.01       0.0       0.0     0.001\n*END\n' > main.k
for ((k = 1; k < depth; ++k)); do
  printf '*INCLUDE\nchain_%d.k\n' $((k + 1)) > "chain_$k.k"
done
printf '$ the end of the chain\n' > "chain_$depth.k"
out=$(ulimit -n "$descriptors" && timeout 120 "$exe" i=main.k 2>&1 < /dev/null | tr "\r" "\n"; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "$out" | tail -20; exit 1; }
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
grep -Eq "^ Termination at time +0\.01$" <<<"$out" || fail "no termination at 0.01"
[ "$(grep -Ec '^ Time, dt: ' <<<"$out")" -eq 10 ] || fail "not 10 steps"
exit 0
