#!/usr/bin/env bash
# A run killed while it writes a dump (a file-size limit: SIGXFSZ at byte k of
# any file) leaves dump d and its archive either as the earlier run's pair,
# the new pair, or no dump d: a file under a final name is never cut short.
# usage: run_killed_dump_case.sh <kestrom> <deck>
set -uo pipefail
exe=$(realpath "$1"); deck=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
cd "$work"
cp "$deck" deck.k
"$exe" i=deck.k > first.txt 2>&1 || fail "unlimited run ended with $?"
[ -f kestrom_database1.bin ] && [ -f kestrom_database1.dat ] || fail "no dump pair"
size=$(stat -c %s kestrom_database1.bin)
# Limits in KiB: in the result files, in the dump, just below its end, above it.
for k in 1 8 256 $(( size / 1024 - 1 )) $(( size / 1024 + 64 )); do
  (ulimit -f "$k"; exec "$exe" i=deck.k) > "run_$k.txt" 2>&1
  for d in 1 2; do
    for f in "kestrom_database$d.bin" "kestrom_database$d.dat"; do
      [ -f "$f" ] || continue
      PYTHONPATH="$here" python3 - "$f" <<'PY' || fail "limit $k KiB: $f is cut short"
import sys
from pathlib import Path
path = sys.argv[1]
if path.endswith(".bin"):
    from dump_reader import Dump
    Dump(path)
else:
    from archive_reader import records
    list(records(Path(path).read_bytes()))
PY
    done
    if [ -f "kestrom_database$d.bin" ] && [ ! -f "kestrom_database$d.dat" ] &&
       [ -f energy.out ]; then
      fail "limit $k KiB: dump $d without its archive"
    fi
  done
done
echo "dumps whole under every limit"
