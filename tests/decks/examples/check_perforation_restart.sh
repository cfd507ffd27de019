#!/usr/bin/env bash
# The coarse free-edged plate perforation, dumped at 25 us (between two
# outputs, while the projectile is inside the plate, elements eroding and
# the contact surface changing) and continued from that dump with "d=" in a
# fresh folder, ends at 50 us where the uninterrupted run ends: the last rows
# of node.out, part.out, energy.out and contact.out are byte-identical, and
# every real array of the final dumps (node coordinates and velocities,
# stresses, strains, histories, internal energies) is bitwise equal.
# usage: check_perforation_restart.sh <kestrom> <plate_perforation.py>
set -u
exe=$(realpath "$1"); generator=$(realpath "$2")
here=$(cd "$(dirname "$0")/../restart" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrom_perforation_restart_$$_XXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$work/first" "$work/continued"
python3 "$generator" 400 12 3 free | sed -e 's/^1.0e-5, 1.0e-6$/1.0e-5, 1.0e-6, 2.5e-5/' \
  > "$work/first/p.k"
grep -q '^1.0e-5, 1.0e-6, 2.5e-5$' "$work/first/p.k" || fail "the deck has no dump interval"
(cd "$work/first" && "$exe" i=p.k > screen.txt 2>&1) || fail "first run ended with $?"
cp "$work/first/kestrom_database1.bin" "$work/first/kestrom_database1.dat" "$work/continued/"
(cd "$work/continued" && "$exe" d=kestrom_database1.bin > screen.txt 2>&1) ||
  fail "continued run ended with $?: $(tail -3 "$work/continued/screen.txt")"
grep -q "Termination at time  5e-05" "$work/continued/screen.txt" || fail "continued run ends elsewhere"
for f in node.out part.out energy.out contact.out; do
  cmp -s <(tail -n 3 "$work/first/$f") <(tail -n 3 "$work/continued/$f") ||
    fail "the last rows of $f differ"
done
PYTHONPATH="$here" python3 "$here/compare_dumps.py" "$work/first/kestrom_database2.bin" \
  "$work/continued/kestrom_database2.bin" || fail "the final dumps differ"
echo "continued perforation ends where the uninterrupted one ends"
