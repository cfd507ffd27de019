#!/usr/bin/env bash
# Runs the spinning-cube deck and checks the node system against the rigid
# rotation: every row of "coordinate_system.out" for system 12 has its x-axis
# at the angle omega t (to 1e-5 rad), the fixed system 11 keeps its axes, and
# the motion curves (IDs 101-106: system 12 is the first with curves) give
# ohmz = sin(omega dt)/dt ~ omega at every output after the first (the last,
# shortened interval too) and ohmx = ohmy = 0.
#
# usage: run_rotation_case.sh <kestrom> <deck> <omega>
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
[ -f coordinate_system.out ] || fail "no coordinate_system.out"

rows=$(awk '$1 !~ /^#/ && $2 == 12' coordinate_system.out | wc -l)
[ "$rows" -ge 10 ] || fail "only $rows rows of system 12"
bad=$(awk -v w="$omega" '$1 !~ /^#/ && $2 == 12 {
        a = atan2($8, $7); d = a - w * $1; if (d < 0) d = -d
        if (d > 1e-5 || $15 < 0.99999) n++ } END { print n + 0 }' coordinate_system.out)
[ "$bad" -eq 0 ] || fail "$bad rows of system 12 off the rigid rotation"
bad=$(awk '$1 !~ /^#/ && $2 == 11 {
        if ($7 != "0.70711E+00" || $8 != "0.70711E+00" || $10 != "-0.70711E+00") n++ }
        END { print n + 0 }' coordinate_system.out)
[ "$bad" -eq 0 ] || fail "the fixed system moved"
grep -q '^#%spinning frame (12) ' coordinate_system.out || fail "system table lacks system 12"

k=1
for q in vx vy vz ohmx ohmy ohmz; do
  f=csys_curve_${q}_12.k
  [ -f "$f" ] || fail "no $f"
  [ "$(sed -n 1p "$f")" = "*CURVE" ] || fail "$f does not start with *CURVE"
  [ "$(sed -n 2p "$f" | tr -d ' ')" = "10$k" ] || fail "$f has curve ID $(sed -n 2p "$f")"
  k=$((k + 1))
done
[ ! -f csys_curve_vx_11.k ] || fail "curves written for a system without the switch"
# Every point after the first, the shortened last interval included.
bad=$(awk -F, -v w="$omega" 'NR > 3 { d = $2 - w; if (d < 0) d = -d; if (d > 1e-3 * w) n++ }
        END { print n + 0 }' csys_curve_ohmz_12.k)
[ "$bad" -eq 0 ] || fail "ohmz is not omega"
bad=$(awk -F, 'NR > 2 { d = $2; if (d < 0) d = -d; if (d > 1e-6) n++ } END { print n + 0 }' \
        csys_curve_ohmx_12.k csys_curve_ohmy_12.k)
[ "$bad" -eq 0 ] || fail "ohmx or ohmy is not 0"
echo "rotation checks passed"
