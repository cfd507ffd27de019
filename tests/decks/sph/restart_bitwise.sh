#!/bin/bash
# A deck run to its end at one thread, and the same run continued with "d="
# from its first dump at one and at four threads: energies, particle
# energies, the last result frame, the last SPH state file, the fragment
# table (when written), the last dump and the time steps (the wall-clock
# column aside) equal byte for byte.
#
# usage: restart_bitwise.sh <kestrom> <deck> <folder of the dump scripts>
set -e
exe=$1 deck=$2 scripts=$3
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
mkdir -p "$w/whole"
cp "$deck" "$w/whole/"
name=$(basename "$deck")
(cd "$w/whole" && OMP_NUM_THREADS=1 "$exe" "i=$name" >/dev/null)
files=()
for f in energy.out sph_part_energy.out kestrom_0001.zek kestrom_state_sph2.bin \
    fragment_lengths.out; do
  [ -f "$w/whole/$f" ] && files+=("$f")
done
[ -f "$w/whole/kestrom_database2.bin" ] || { echo "no second dump"; exit 1; }
for t in 1 4; do
  mkdir -p "$w/cont$t"
  cp "$w/whole/kestrom_database1.bin" "$w/whole/kestrom_database1.dat" "$w/cont$t/"
  (cd "$w/cont$t" && OMP_NUM_THREADS=$t "$exe" d=kestrom_database1.bin >/dev/null)
  for f in "${files[@]}"; do cmp "$w/whole/$f" "$w/cont$t/$f"; done
  PYTHONPATH="$scripts" python3 "$scripts/compare_dumps.py" \
    "$w/whole/kestrom_database2.bin" "$w/cont$t/kestrom_database2.bin" >/dev/null ||
    PYTHONPATH="$scripts" python3 "$scripts/compare_dumps.py" \
      "$w/whole/kestrom_database2.bin" "$w/cont$t/kestrom_database2.bin"
  cmp <(cut -c1-200 "$w/whole/dt.out" | awk '{NF=NF-1; print}') \
      <(cut -c1-200 "$w/cont$t/dt.out" | awk '{NF=NF-1; print}')
done
echo "compared ${files[*]}, the last dump and dt.out"
