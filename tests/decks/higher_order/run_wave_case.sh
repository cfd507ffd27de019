#!/usr/bin/env bash
# Runs a bar deck in a fresh folder and checks when the x-velocity of one node
# in "node.out" first turns from positive to negative: the time, interpolated
# between the two rows, lies within a relative tolerance of the expected time.
#
# usage: run_wave_case.sh <kestrom> <deck> <node id> <expected time> <tolerance>
set -u
exe=$1; deck=$2; node=$3; expected=$4; tolerance=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deck" "$work/"
cd "$work"
out=$(timeout 120 "$exe" "i=$(basename "$deck")" 2>&1 < /dev/null; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ -f node.out ] || fail "no node.out"
# Column 9 of a node row is the x-velocity (time, id, x, y, z, dx, dy, dz, vx).
crossing=$(grep -v '^#' node.out | awk -v id="$node" '
  $2 == id {
    t = $1 + 0; v = $9 + 0
    if (seen && prev > 0 && v <= 0) { printf "%.9e\n", pt + (t - pt) * prev / (prev - v); exit }
    seen = 1; prev = v; pt = t
  }')
[ -n "$crossing" ] || fail "the x-velocity of node $node never turns negative"
awk -v c="$crossing" -v e="$expected" -v tol="$tolerance" \
  'BEGIN { d = (c - e) / e; if (d < 0) d = -d; exit !(d <= tol) }' ||
  fail "the x-velocity of node $node turns at $crossing, expected $expected within $tolerance"
echo "node $node turns at $crossing (expected $expected)"
