#!/usr/bin/env bash
# Runs an energy deck in a fresh folder and checks "energy.out" and "part.out":
# every row holds as many fixed-width columns as its header has column
# records, the rows at the start time read exactly as given, and the energy
# balance stays within a fraction of the peak physical kinetic energy.
#
# usage: run_energy_case.sh <kestrom> <deck> <energy row at t = 0> <all-parts row at t = 0>
#                           <tolerance>
set -u
exe=$1; deck=$2; energy_row=$3; parts_row=$4; tolerance=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deck" "$work/"
cd "$work"
out=$(timeout 120 "$exe" "i=$(basename "$deck")" 2>&1 < /dev/null; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq 0 ] || fail "exit code $rc"

# Rows of a file against its header: column records start with "#." "#!" or
# "#$"; a row is the first column of width `first`, then widths `widths`.
check_columns() {
  local file=$1 n_expected=$2 row_length=$3
  local records
  records=$(grep -Ec '^#[.!$] ' "$file")
  [ "$records" -eq "$n_expected" ] || fail "$file has $records column records, expected $n_expected"
  local bad
  bad=$(grep -v '^#' "$file" | awk -v len="$row_length" 'length($0) != len { n++ } END { print n + 0 }')
  [ "$bad" -eq 0 ] || fail "$file has $bad rows not $row_length characters long"
  local rows
  rows=$(grep -vc '^#' "$file")
  [ "$rows" -gt 1 ] || fail "$file has $rows rows"
}
check_columns energy.out 30 $((13 * 30))
check_columns part.out 31 $((13 + 10 + 13 * 28 + 10))

# Every field is a number.
grep -v '^#' energy.out | awk '{ for (i = 0; i < 30; i++) { f = substr($0, 13 * i + 1, 13);
  if (f !~ /^ *-?[0-9]\.[0-9]+E[-+][0-9][0-9]$/) { print "bad field " i + 1 ": " f; exit 1 } } }' ||
  fail "energy.out holds a field that is not a number"

# The first row holds the start state: every column as given, where the first
# step of 1e-20 s may leave round-off below 1e-20 J in the energy columns.
grep -v '^#' energy.out | head -1 | awk -v want="$(cat "$energy_row")" '
  { n = split(want, w, " "); if (NF != n) exit 1
    for (i = 1; i <= n; i++) { d = $i - w[i]; if (d < 0) d = -d
      if (d > 1e-20 && d > 1e-5 * (w[i] < 0 ? -w[i] : w[i])) exit 1 } }' ||
  fail "the first row of energy.out does not read $(cat "$energy_row")"
# The first all-parts row (part 0) starts with the given columns, to the same
# round-off.
grep -v '^#' part.out | awk '$2 == 0' | head -1 | awk -v want="$(cat "$parts_row")" '
  { n = split(want, w, " "); if (NF < n) exit 1
    for (i = 1; i <= n; i++) { d = $i - w[i]; if (d < 0) d = -d
      if (d > 1e-20 && d > 1e-5 * (w[i] < 0 ? -w[i] : w[i])) exit 1 } }' ||
  fail "the first all-parts row of part.out does not start with $(cat "$parts_row")"

# Balance (column 30) against its first value, relative to the peak of the
# physical kinetic energy (column 8).
grep -v '^#' energy.out | awk -v tol="$tolerance" '
  { b = substr($0, 13 * 29 + 1, 13) + 0; k = substr($0, 13 * 7 + 1, 13) + 0
    if (NR == 1) b0 = b
    d = b - b0; if (d < 0) d = -d; if (d > dmax) dmax = d
    if (k > kmax) kmax = k }
  END { printf "balance drift %g, peak kinetic energy %g\n", dmax, kmax
        exit !(kmax > 0 && dmax <= tol * kmax) }' || fail "energy balance drifts"
exit 0
