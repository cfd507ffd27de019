#!/usr/bin/env bash
# A continued run whose restart deck switches on a reader of F or of the
# strain increments that the first run did not keep. The example's Taylor bar
# (coarse mesh) runs to 8 us without element results in the frames, so that
# neither F nor the increments are stored, and writes a dump at 4 us; each
# restart deck below continues from that dump to 8 us:
#   plain    only *TIME: ends where the first run ends (last rows equal)
#   states   keyword-deck state files of every part (they write F)
#   device   the element stages on the device (F and the increments)
# The states and device continuations must stop before their first cycle,
# naming the array, never run on without it. A second first run keeps F and
# the increments (state files of every part, element results in the frames)
# at four threads, where hexl's reference inverse Jacobians are formed, not
# stored, and its dump leaves them out: the device continuation from it
# forms them from the reference coordinates and runs to its end (the device
# reads them stored). A dump of a device run
# carries them: a continuation on the host at four threads keeps them, so
# that a device continuation from its own dump runs to its end.
# usage: run_kept_arrays_restart_case.sh <kestrom> <taylor_bar.py>
set -euo pipefail
exe=$(realpath "$1"); generator=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
export OMP_WAIT_POLICY=passive OMP_NUM_THREADS=2

mkdir "$work/first"
python3 "$generator" 3 2 36 | sed -e "s/^8.0000e-05, 0.9\$/8.0000e-06, 0.9/" \
  -e 's/^1.0e-5, 1.0e-6$/1.0e-6, 1.0e-7, 4.0e-6\n0, 2/' > "$work/first/t.k"
grep -q "^0, 2\$" "$work/first/t.k" || fail "the deck has no element output level"
(cd "$work/first" && "$exe" i=t.k > screen.txt 2>&1) || fail "first run ended with $?"
[ -f "$work/first/kestrom_database1.bin" ] || fail "first run wrote no dump"

# name | commands of the restart deck (\n between lines) | the array the
# continuation must name ("": it ends as the first run)
cases=(
  "plain||"
  "states|*OUTPUT\n1.0e-6, 1.0e-7, 4.0e-6\n0, 2, 100|ip_hexl_fmat"
  "device|*GPU\n         0         1         0         0         0         0         0         0|ip_hexl_fmat"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name commands array <<< "$entry"
  dir="$work/$name"
  mkdir "$dir"
  cp "$work/first/kestrom_database1.bin" "$work/first/kestrom_database1.dat" "$dir/"
  printf '*KEYWORD\n*TIME\n8.0000e-06, 0.9\n%b\n*END\n' "$commands" > "$dir/r.k"
  set +e
  (cd "$dir" && "$exe" d=kestrom_database1.bin i=r.k > screen.txt 2>&1)
  code=$?
  set -e
  if [ -z "$array" ]; then
    [ $code -eq 0 ] || fail "$name: ended with $code: $(tail -3 "$dir/screen.txt")"
    for f in energy.out node.out part.out; do
      cmp -s <(tail -2 "$work/first/$f") <(tail -2 "$dir/$f") || fail "$name: last $f rows differ"
    done
  else
    [ $code -ne 0 ] || fail "$name: ran on without $array"
    grep -q "Error: array not kept in this run" "$dir/screen.txt" || fail "$name: no error text"
    grep -q "^ *$array\$" "$dir/screen.txt" || fail "$name: the error names no $array"
    ! grep -q "^ *Time, dt:" "$dir/screen.txt" || fail "$name: cycles ran before the error"
  fi
done
mkdir "$work/kept" "$work/kept_device"
sed -e 's/^0, 2$/0, 1, 100/' "$work/first/t.k" > "$work/kept/t.k"
grep -q "^0, 1, 100\$" "$work/kept/t.k" || fail "the kept deck has no state-file level"
(cd "$work/kept" && OMP_NUM_THREADS=4 "$exe" i=t.k > screen.txt 2>&1) || fail "kept run ended with $?"
cp "$work/kept/kestrom_database1.bin" "$work/kept/kestrom_database1.dat" "$work/kept_device/"
printf '*KEYWORD\n*TIME\n8.0000e-06, 0.9\n*GPU\n         0         1         0         0         0         0         0         0\n*END\n' \
  > "$work/kept_device/r.k"
set +e
(cd "$work/kept_device" && OMP_NUM_THREADS=4 "$exe" d=kestrom_database1.bin i=r.k > screen.txt 2>&1)
code=$?
set -e
[ $code -eq 0 ] || fail "kept_device: ended with $code: $(grep -A2 "Error" "$work/kept_device/screen.txt" | head -4)"
grep -q "^ *Termination at time  8e-06" "$work/kept_device/screen.txt" || fail "kept_device: did not reach its end"

# device run -> host continuation (four threads) -> device continuation
mkdir "$work/chain_first" "$work/chain_host" "$work/chain_device"
python3 "$generator" 3 2 36 gpu1 | sed -e "s/^8.0000e-05, 0.9\$/8.0000e-06, 0.9/" \
  -e 's/^1.0e-5, 1.0e-6$/1.0e-6, 1.0e-7, 4.0e-6\n0, 2/' > "$work/chain_first/t.k"
grep -q "^1, 1\$" "$work/chain_first/t.k" || fail "the device deck has no *GPU element switch"
(cd "$work/chain_first" && OMP_NUM_THREADS=4 "$exe" i=t.k > screen.txt 2>&1) || fail "chain first run ended with $?"
cp "$work/chain_first/kestrom_database1.bin" "$work/chain_first/kestrom_database1.dat" "$work/chain_host/"
printf '*KEYWORD\n*TIME\n8.0000e-06, 0.9\n*GPU\n0, 0\n*END\n' > "$work/chain_host/r.k"
(cd "$work/chain_host" && OMP_NUM_THREADS=4 "$exe" d=kestrom_database1.bin i=r.k > screen.txt 2>&1) ||
  fail "chain_host: ended with $?: $(tail -3 "$work/chain_host/screen.txt")"
[ -f "$work/chain_host/kestrom_database2.bin" ] || fail "chain_host: wrote no dump at its end"
cp "$work/chain_host/kestrom_database2.bin" "$work/chain_host/kestrom_database2.dat" "$work/chain_device/"
printf '*KEYWORD\n*TIME\n1.2000e-05, 0.9\n*GPU\n1, 1\n*END\n' > "$work/chain_device/r.k"
(cd "$work/chain_device" && OMP_NUM_THREADS=4 "$exe" d=kestrom_database2.bin i=r.k > screen.txt 2>&1) ||
  fail "chain_device: ended with $?: $(grep -A2 "Error" "$work/chain_device/screen.txt" | head -4)"
grep -q "^ *Termination at time  1.2e-05" "$work/chain_device/screen.txt" || fail "chain_device: did not reach its end"
echo "continuations that need an array the dump lacks stop naming it; the plain one ends equal;"
echo "a host continuation of a device run keeps the reference inverses for the next device run"
