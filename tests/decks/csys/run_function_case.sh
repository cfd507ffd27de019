#!/usr/bin/env bash
# Runs the function-system deck: every row of "coordinate_system.out" holds
# the frame of its own time, the x-axis at the angle omega t (to the 5
# digits written) and the origin at x = 2 t.
#
# usage: run_function_case.sh <kestrom> <deck> <omega>
set -u
exe=$1; deck=$2; omega=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deck" "$work/"
cd "$work"
out=$(timeout 120 "$exe" "i=$(basename "$deck")" 2>&1 < /dev/null; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq 0 ] || fail "exit code $rc"
rows=$(awk '$1 !~ /^#/ && $2 == 31 && $3 == 4' coordinate_system.out | wc -l)
[ "$rows" -ge 10 ] || fail "only $rows rows of system 31"
bad=$(awk -v w="$omega" '$1 !~ /^#/ && $2 == 31 {
        a = atan2($8, $7); d = a - w * $1; if (d < 0) d = -d
        o = $4 - 2 * $1; if (o < 0) o = -o
        if (d > 2e-5 || o > 1e-6 * (1 + $1)) n++ } END { print n + 0 }' coordinate_system.out)
[ "$bad" -eq 0 ] || fail "$bad rows off the given functions"
echo "function system checks passed"
