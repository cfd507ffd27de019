#!/usr/bin/env bash
# Runs a seeded deck twice and once with another seed: the two runs with the
# same seed leave bitwise equal element histories, the other seed a
# different one. The deck sets "seed = 5".
#
# usage: run_seed_case.sh <kestrom> <deck>
set -u
exe=$1; deck=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$deck")
run() {
  mkdir -p "$work/$1"
  sed -e "s/^seed = 5$/seed = $2/" "$deck" > "$work/$1/$name"
  (cd "$work/$1" && timeout 120 "$exe" "i=$name" > screen.txt 2>&1 < /dev/null) ||
    { echo "FAILED: run $1 ended with an error"; tail -20 "$work/$1/screen.txt"; exit 1; }
  [ -s "$work/$1/element.out" ] || { echo "FAILED: run $1 wrote no element.out"; exit 1; }
}
run first 5
run second 5
run other 6
rows() { grep -v '^#' "$work/$1/element.out"; }
cmp -s <(rows first) <(rows second) ||
  { echo "FAILED: the same seed gave different element histories"; exit 1; }
cmp -s <(rows first) <(rows other) &&
  { echo "FAILED: another seed gave the same element histories"; exit 1; }
# Damage was drawn at all (column 18 of the rows).
rows first | awk '$18 + 0 > 0 { found = 1 } END { exit !found }' ||
  { echo "FAILED: no point carries damage"; exit 1; }
exit 0
