#!/usr/bin/env bash
# Taylor impact of the example's copper rod on a coarse mesh, checked against
# the published results of the benchmark and against conservation:
#   final length and mushroom radius within the given bands (mm),
#   the impact face on the wall, the energy balance within 2 % of the impact
#   energy, the volume within 1.5 %, and "energy.out" byte-identical at one
#   thread and at up to four.
# usage: run_taylor_case.sh <kestrom> <taylor_bar.py> <n m layers> <Lmin> <Lmax> <Rmin> <Rmax>
set -euo pipefail
exe=$1; generator=$2; n=$3; m=$4; layers=$5; lmin=$6; lmax=$7; rmin=$8; rmax=$9
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

python3 "$generator" "$n" "$m" "$layers" > "$work/taylor_bar.k"
for threads in 1 all; do
  mkdir -p "$work/$threads"
  cp "$work/taylor_bar.k" "$work/$threads/"
  # Up to four threads; waiting threads sleep, so other tests running at the
  # same time do not starve them.
  if [ "$threads" = 1 ]; then count=1; else count=$(( $(nproc) < 4 ? $(nproc) : 4 )); fi
  (cd "$work/$threads" && OMP_NUM_THREADS=$count OMP_WAIT_POLICY=passive "$exe" i=taylor_bar.k \
    > screen.txt 2>&1) ||
    fail "run with $count threads ended with $?: $(tail -5 "$work/$threads/screen.txt")"
done
cd "$work/1"

# node.out: time, node id, x, y, z, ...; the first history node is the outer
# edge of the impact face (on the x axis), the second the free end (on the axis).
read -r edge end < <(grep -v '^#' node.out | awk 'NR <= 2 { printf "%s ", $2 } END { print "" }')
radius=$(grep -v '^#' node.out | awk -v id="$edge" '$2 == id { x = $3 } END { print x * 1000 }')
length=$(grep -v '^#' node.out | awk -v id="$end" '$2 == id { z = $5 } END { print z * 1000 }')
echo "final length $length mm, mushroom radius $radius mm"
awk -v v="$length" -v lo="$lmin" -v hi="$lmax" 'BEGIN { exit !(v >= lo && v <= hi) }' ||
  fail "final length $length mm outside [$lmin, $lmax]"
awk -v v="$radius" -v lo="$rmin" -v hi="$rmax" 'BEGIN { exit !(v >= lo && v <= hi) }' ||
  fail "mushroom radius $radius mm outside [$rmin, $rmax]"
grep -v '^#' node.out | awk -v id="$edge" '$2 == id && $5 != 0 { exit 1 }' ||
  fail "the impact face left the wall"

# Energy balance (column 30) against the impact energy (the first balance).
grep -v '^#' energy.out | awk '
  { b = substr($0, 13 * 29 + 1, 13) + 0; if (NR == 1) b0 = b
    d = b - b0; if (d < 0) d = -d; if (d > dmax) dmax = d }
  END { printf "energy balance drift %.3g of %.4g J\n", dmax, b0; exit !(b0 > 0 && dmax <= 0.02 * b0) }' ||
  fail "energy balance drifts by more than 2 %"

# Volume of the rod (part.out column 3 of part 1).
grep -v '^#' part.out | awk '$2 == 1 { v = $3; if (!v0) v0 = v }
  END { c = v / v0 - 1; printf "volume change %.3g\n", c; if (c < 0) c = -c; exit !(c <= 0.015) }' ||
  fail "volume changes by more than 1.5 %"

cmp -s energy.out ../all/energy.out || fail "energy.out differs between 1 thread and $count threads"
exit 0
