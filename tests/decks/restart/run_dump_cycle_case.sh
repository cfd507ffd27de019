#!/usr/bin/env bash
# Dump numbering with three dump files kept (*OUTPUT integer field 5 = 3), on
# the ten-element elastic bar with a dump every 1e-5 s:
#   a run to 5e-5 writes dumps 1, 2, 3, 1, 2 (the last two over the first),
#   and its newest dump holds the counter 2;
#   a run to 2e-5 ends with dump 2; continued from it with "d=" to 4e-5, it
#   writes dump 3, then dump 1.
# usage: run_dump_cycle_case.sh <kestrom> <elastic_bar.k>
set -euo pipefail
exe=$(realpath "$1"); deck=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
mkdir "$work/five" "$work/two" "$work/continued"
python3 - "$deck" "$work" <<'PY'
import sys
deck, work = sys.argv[1], sys.argv[2]
s = open(deck).read()
s = s.replace("    1.0e-3    1.0e-5    1.0e-3\n",
              "    1.0e-5    1.0e-5    1.0e-5\n         0         0         0         0         3\n")
for folder, end in (("five", "5.0e-5"), ("two", "2.0e-5")):
    open(f"{work}/{folder}/deck.k", "w").write(s.replace("    2.0e-4      0.05", f"    {end}      0.05"))
PY
(cd "$work/five" && "$exe" i=deck.k > screen.txt 2>&1) || fail "run to 5e-5 ended with $?"
(cd "$work/two" && "$exe" i=deck.k > screen.txt 2>&1) || fail "run to 2e-5 ended with $?"
cp "$work/two/kestrom_database2.bin" "$work/two/kestrom_database2.dat" "$work/continued/"
printf '*KEYWORD\n*TIME\n    4.0e-5      0.05       0.0       0.0\n*END\n' > "$work/continued/r.k"
(cd "$work/continued" && "$exe" d=kestrom_database2.bin i=r.k > screen.txt 2>&1) ||
  fail "continuation ended with $?"
PYTHONPATH="$here" python3 - "$work" <<'PY' || fail "dump numbering"
import sys
from pathlib import Path
from dump_reader import Dump
work = Path(sys.argv[1])
five = {d: Dump(work / "five" / f"kestrom_database{d}.bin") for d in (1, 2, 3)}
assert not (work / "five" / "kestrom_database4.bin").exists()
# Times of the five dumps: 3 holds the third, 1 the fourth, 2 the fifth (the end).
assert five[3].rg(1) < five[1].rg(1) < five[2].rg(1) == 5e-5, [five[d].rg(1) for d in (1, 2, 3)]
assert [five[d].ig(142) for d in (1, 2, 3)] == [1, 2, 3]
dumped = Dump(work / "two" / "kestrom_database2.bin")
assert dumped.ig(142) == 2 and dumped.rg(1) == 2e-5
cont = {d: Dump(work / "continued" / f"kestrom_database{d}.bin") for d in (1, 3)}
assert 2e-5 < cont[3].rg(1) < cont[1].rg(1) == 4e-5, [cont[d].rg(1) for d in (1, 3)]
assert cont[3].ig(142) == 3 and cont[1].ig(142) == 1
PY
echo "dump numbering cycles over three files"
