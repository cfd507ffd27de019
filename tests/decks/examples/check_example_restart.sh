#!/usr/bin/env bash
# An example deck dumped at half its end time (the "*OUTPUT" card gains the
# dump interval) and continued from that dump with "d=" in a fresh folder
# ends where the uninterrupted run ends: the rows of its history files at
# the end time are byte-identical, and every real array of the final dumps
# (node coordinates and velocities, stresses, strains, histories, internal
# energies) is bitwise equal.
# usage: check_example_restart.sh <kestrom> <output card> <dump interval>
#            <history files> <generator> [generator arguments ...]
#   <output card>   the deck's "*OUTPUT" data line, as the generator writes it
#   <history files> comma-separated ".out" files whose last rows are compared
set -u
exe=$(realpath "$1"); card=$2; dump=$3; histories=$4; generator=$(realpath "$5")
shift 5
here=$(cd "$(dirname "$0")/../restart" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrom_example_restart_$$_XXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$work/first" "$work/continued"
python3 "$generator" "$@" | sed -e "s/^$card\$/$card, $dump/" > "$work/first/p.k"
grep -q "^$card, $dump\$" "$work/first/p.k" || fail "the deck has no dump interval"
(cd "$work/first" && "$exe" i=p.k > screen.txt 2>&1) || fail "first run ended with $?"
[ -f "$work/first/kestrom_database2.bin" ] || fail "the first run wrote no dump at its end"
cp "$work/first/kestrom_database1.bin" "$work/first/kestrom_database1.dat" "$work/continued/"
(cd "$work/continued" && "$exe" d=kestrom_database1.bin > screen.txt 2>&1) ||
  fail "continued run ended with $?: $(tail -3 "$work/continued/screen.txt")"
first_end=$(grep "Termination at time" "$work/first/screen.txt")
grep -qF "$first_end" "$work/continued/screen.txt" || fail "continued run ends elsewhere"
IFS=, read -r -a files <<< "$histories"
for f in "${files[@]}"; do
  cmp -s <(tail -n 1 "$work/first/$f") <(tail -n 1 "$work/continued/$f") ||
    fail "the last row of $f differs"
done
PYTHONPATH="$here" python3 "$here/compare_dumps.py" "$work/first/kestrom_database2.bin" \
  "$work/continued/kestrom_database2.bin" || fail "the final dumps differ"
echo "continued run ends where the uninterrupted one ends"
