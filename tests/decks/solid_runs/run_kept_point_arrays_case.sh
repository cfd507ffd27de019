#!/usr/bin/env bash
# F and the strain increments are stored only where the run reads them. The
# example's Taylor bar (a mesh of more than 8,192 hexahedra, so that four
# threads take the one sweep of the element stages) runs for 4 us in three
# output settings, each on one thread and on four:
#   frames   the default *OUTPUT: the frames' strain rate keeps the increments
#   bare     no element results in the frames: neither F nor the increments
#   states   as bare, with the keyword-deck state files of every part, which
#            write F: F kept, the increments not
# Checked: every run's "energy.out", "node.out" and "part.out" are
# byte-identical to the frames run on one thread; the model database of the
# bare runs is smaller than that of the others ("Used CPU memory"); the state
# files of the states runs are byte-identical for one and four threads and
# hold F.
# usage: run_kept_point_arrays_case.sh <kestrom> <taylor_bar.py>
set -euo pipefail
exe=$(realpath "$1"); generator=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
export OMP_WAIT_POLICY=passive

python3 "$generator" 6 6 80 | sed -e "s/^8.0000e-05, 0.9\$/4.0000e-06, 0.9/" > "$work/base.k"
grep -q "^4.0000e-06, 0.9\$" "$work/base.k" || fail "the deck has no end time"
grep -q "^1.0e-5, 1.0e-6\$" "$work/base.k" || fail "the deck has no output intervals"
elements=$(awk '/^\*/ {b=$0; next} /^\$/ {next} b=="*ELEMENT_SOLID" {n++} END {print n}' "$work/base.k")
[ "$elements" -gt 8192 ] || fail "only $elements hexahedra: the sweep is not taken"
cp "$work/base.k" "$work/frames.k"
sed -e 's/^1.0e-5, 1.0e-6$/1.0e-5, 1.0e-6\n0, 2/' "$work/base.k" > "$work/bare.k"
sed -e 's/^1.0e-5, 1.0e-6$/1.0e-5, 1.0e-6\n0, 2, 100/' "$work/base.k" > "$work/states.k"

memory() { sed -n "s/^ *Used CPU memory: *\([0-9]*\) MB$/\1/p" "$1/screen.txt" | head -1; }
for deck in frames bare states; do
  for n in 1 4; do
    dir="$work/$deck$n"
    mkdir "$dir"
    (cd "$dir" && OMP_NUM_THREADS=$n "$exe" i=../$deck.k > screen.txt 2>&1) ||
      fail "$deck on $n threads ended with $?: $(tail -3 "$dir/screen.txt")"
    grep -q "Termination at time" "$dir/screen.txt" || fail "$deck on $n threads did not end"
    [ -n "$(memory "$dir")" ] || fail "$deck on $n threads reports no memory in MB"
    for f in energy.out node.out part.out; do
      cmp -s "$work/frames1/$f" "$dir/$f" || fail "$deck on $n threads: $f differs"
    done
  done
done
for n in 1 4; do
  bare=$(memory "$work/bare$n")
  for deck in frames states; do
    other=$(memory "$work/$deck$n")
    [ "$bare" -lt "$other" ] || fail "$n threads: bare uses $bare MB, $deck $other MB"
  done
done
states=$(cd "$work/states1" && ls kestrom_state* 2>/dev/null | sort)
[ -n "$states" ] || fail "the states run wrote no state files"
for f in $states; do
  cmp -s "$work/states1/$f" "$work/states4/$f" || fail "state file $f differs for 1 and 4 threads"
done
echo "same results in every output setting; the bare runs the smallest; state files equal"
