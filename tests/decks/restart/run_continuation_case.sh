#!/usr/bin/env bash
# A run continued from its restart dump ends where the uninterrupted run ends.
# The example's Taylor bar (coarse mesh) with a dump interval of 40 us runs to
# 80 us, writing dump 1 in the first cycle past 40 us and dump 2 at the end; a
# second run in an empty folder holding only dump 1 and its archive continues
# with "d=" to 80 us. Checked:
#   both final dumps, read field by field, hold bitwise equal real arrays
#   (coordinates, velocities, stresses, strains, deformation gradients,
#   rotations, histories, internal energies) and rglobal_ (output accumulators
#   aside);
#   the energy.out, part.out, node.out and element.out rows of the last
#   cycles are byte-identical;
#   the continued kestrom.zek begins with the archived records, less the
#   frames before the dump whose files the archive does not bring, and the
#   frames and their files are numbered on from the dump.
# The mesh numbers may follow (default 3 2 36): a given mesh runs to 8 us, its
# intervals a tenth of these, on four threads (from 8,192 elements and four
# threads on, the element stages of a cycle run in one sweep).
# usage: run_continuation_case.sh <kestrom> <taylor_bar.py> [n m layers]
set -euo pipefail
exe=$(realpath "$1"); generator=$(realpath "$2")
shift 2
mesh=(3 2 36) end=8.0000e-05 dump=4.0e-5 end_word=8e-05 intervals="1.0e-5, 1.0e-6" threads=2
[ $# -eq 3 ] && mesh=("$@") end=8.0000e-06 dump=4.0e-6 end_word=8e-06 intervals="1.0e-6, 1.0e-7" threads=4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
export OMP_NUM_THREADS=$threads OMP_WAIT_POLICY=passive

mkdir "$work/first" "$work/continued"
# Element 1 at the impact face goes plastic: element.out's plastic-strain
# column reads the history layout, which the restart build sets again.
python3 "$generator" "${mesh[@]}" | sed -e "s/^1.0e-5, 1.0e-6\$/$intervals, $dump/" \
  -e "s/^8.0000e-05, 0.9\$/$end, 0.9/" \
  -e 's/^\*END$/*OUTPUT_ELEMENT\n4, 1\n*END/' > "$work/first/t.k"
grep -q '^\*OUTPUT_ELEMENT$' "$work/first/t.k" || fail "the deck has no element output"
grep -q "^$intervals, $dump\$" "$work/first/t.k" || fail "the deck has no dump interval"
(cd "$work/first" && "$exe" i=t.k > screen.txt 2>&1) || fail "first run ended with $?"
for f in kestrom_database1.bin kestrom_database1.dat kestrom_database2.bin kestrom_database2.dat; do
  [ -f "$work/first/$f" ] || fail "first run wrote no $f"
done
cp "$work/first/kestrom_database1.bin" "$work/first/kestrom_database1.dat" "$work/continued/"
(cd "$work/continued" && "$exe" d=kestrom_database1.bin > screen.txt 2>&1) ||
  fail "continued run ended with $?: $(tail -3 "$work/continued/screen.txt")"
grep -q "Termination at time  $end_word" "$work/continued/screen.txt" ||
  fail "continued run ends elsewhere"

PYTHONPATH="$here" python3 - "$work" "$dump" <<'PY' || fail "dump times"
import sys
from dump_reader import Dump
work, dump = sys.argv[1], float(sys.argv[2])
one = Dump(f"{work}/first/kestrom_database1.bin")
two = Dump(f"{work}/first/kestrom_database2.bin")
t1, dt1 = one.rg(1), one.rg(8)
assert dump <= t1 < dump + dt1 * 1.01, f"dump 1 at {t1}"
assert two.rg(1) == 2 * dump, f"dump 2 at {two.rg(1)}"
assert one.ig(142) == 1 and two.ig(142) == 2, "dump counters"
PY
PYTHONPATH="$here" python3 "$here/compare_dumps.py" "$work/first/kestrom_database2.bin" \
  "$work/continued/kestrom_database2.bin" || fail "final states differ"

for f in energy.out part.out node.out element.out; do
  tail -2 "$work/first/$f" > "$work/first.rows"
  tail -2 "$work/continued/$f" > "$work/continued.rows"
  cmp -s "$work/first.rows" "$work/continued.rows" || fail "the last $f rows differ"
done

# The archived main result file is the beginning of the continued one.
mkdir "$work/unpacked"
PYTHONPATH="$here" python3 "$here/archive_reader.py" "$work/first/kestrom_database1.dat" \
  "$work/unpacked" || fail "archive of dump 1 unreadable"
PYTHONPATH="$here/../../../scripts" python3 - "$work" <<'PY' || fail "continued kestrom.zek"
import sys
import zek
work = sys.argv[1]
_, archived = zek.read(f"{work}/unpacked/kestrom.zek", header=True)
_, continued = zek.read(f"{work}/continued/kestrom.zek", header=True)
# The archive brings frame 0 only: the records of the earlier frames whose
# files are not in the fresh folder leave the listing, the rest stay.
kept = [r.data for r in archived if r.kind() not in (1000, 1021) or r.frame() == 0]
assert [r.data for r in continued[:len(kept)]] == kept, "archived records"
added = [r.frame() for r in continued[len(kept):] if r.kind() == 1000]
assert added and added[0] == 5, f"frames added {added}"
PY
first_own=$(cd "$work/continued" && ls kestrom_0*.zek | sed -n 2p)
[ "$first_own" = "kestrom_0005.zek" ] || fail "first frame file of the continuation is $first_own"
echo "continuation equal to the uninterrupted run"
