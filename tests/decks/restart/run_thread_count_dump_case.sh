#!/usr/bin/env bash
# The restart dump does not depend on the thread count. The example's Taylor
# bar (coarse mesh, hexahedra) runs to 40 us on one thread and on four, each
# writing dump 1 in the first cycle past 20 us and dump 2 at the end (from
# four threads on the hexahedra's inverse Jacobians are computed where used
# instead of stored). Checked:
#   dumps 1 and 2 of the two runs are byte-identical but for the two records
#   of the run itself: its clock times and its date (each dump's end record
#   matches its own data);
#   dump 1 of each run, continued with "d=" on the other thread count, ends
#   where the uninterrupted runs end: the final dumps hold bitwise equal real
#   arrays and rglobal_, and the last energy.out, part.out and node.out rows
#   are byte-identical.
# usage: run_thread_count_dump_case.sh <kestrom> <taylor_bar.py>
set -euo pipefail
exe=$(realpath "$1"); generator=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
export OMP_WAIT_POLICY=passive

python3 "$generator" 3 2 36 | sed -e "s/^1.0e-5, 1.0e-6\$/1.0e-5, 1.0e-6, 2.0e-5/" \
  -e "s/^8.0000e-05, 0.9\$/4.0000e-05, 0.9/" > "$work/t.k"
grep -q "^1.0e-5, 1.0e-6, 2.0e-5\$" "$work/t.k" || fail "the deck has no dump interval"
grep -q "^4.0000e-05, 0.9\$" "$work/t.k" || fail "the deck has no end time"
for n in 1 4; do
  mkdir "$work/run$n"
  (cd "$work/run$n" && OMP_NUM_THREADS=$n "$exe" i=../t.k > screen.txt 2>&1) ||
    fail "the run on $n threads ended with $?"
done

PYTHONPATH="$here" python3 - "$work" <<'PY' || fail "the dumps of 1 and 4 threads differ"
import sys
from pathlib import Path
from dump_reader import Dump
work = Path(sys.argv[1])
faults = []
for d in (1, 2):
    one, four = (work / f"run{n}" / f"kestrom_database{d}.bin" for n in (1, 4))
    a, b = Dump(one), Dump(four)  # each checks its own end record
    fields = {"file size": lambda x: x.size, "version": lambda x: x.version,
              "pool sizes": lambda x: x.array_size, "pointer table": lambda x: x.pointers,
              "keyword directory": lambda x: x.keywords, "rglobal_": lambda x: x.rglobal_stored,
              "iglobal_": lambda x: x.iglobal, "history layouts": lambda x: x.tables,
              "run labels": lambda x: x.labels, "solver version": lambda x: x.values[:100]}
    fields.update({f"pool {p}": (lambda p: lambda x: x.pools[p])(p) for p in "irsc"})
    for name, get in fields.items():
        if get(a) != get(b):
            faults.append(f"dump {d}: {name}")
    if a.values[100:] == b.values[100:] and a.timer == b.timer:
        faults.append(f"dump {d}: the runs' own records are equal: the check compares nothing")
for f in faults:
    print("FAILED:", f)
sys.exit(1 if faults else 0)
PY

for pair in "1 4" "4 1"; do
  read -r from to <<< "$pair"
  dir="$work/from$from"
  mkdir "$dir"
  cp "$work/run$from/kestrom_database1.bin" "$work/run$from/kestrom_database1.dat" "$dir/"
  (cd "$dir" && OMP_NUM_THREADS=$to "$exe" d=kestrom_database1.bin > screen.txt 2>&1) ||
    fail "dump 1 of $from threads continued on $to ended with $?:" \
      "$(tail -3 "$dir/screen.txt")"
  grep -q "Termination at time  4e-05" "$dir/screen.txt" ||
    fail "dump 1 of $from threads continued on $to ends elsewhere"
  PYTHONPATH="$here" python3 "$here/compare_dumps.py" "$work/run$to/kestrom_database2.bin" \
    "$dir/kestrom_database2.bin" ||
    fail "dump 1 of $from threads continued on $to: final states differ"
  for f in energy.out part.out node.out; do
    tail -2 "$work/run$to/$f" > "$work/uninterrupted.rows"
    tail -2 "$dir/$f" > "$work/continued.rows"
    cmp -s "$work/uninterrupted.rows" "$work/continued.rows" ||
      fail "dump 1 of $from threads continued on $to: the last $f rows differ"
  done
done
echo "dumps equal for 1 and 4 threads, each continued on the other to the same end"
