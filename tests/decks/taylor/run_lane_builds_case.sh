#!/usr/bin/env bash
# The Taylor impact of run_taylor_case.sh run as the processor chooses the
# element bodies' vector builds (AVX-512VL where it has it), kept to the AVX2
# build (KESTROM_HOST_LANES=avx2, as on a processor without AVX-512) and kept
# to two lanes (KESTROM_HOST_LANES=sse2, as on one without AVX2), at one
# thread (stored reference inverse Jacobians) and at four (formed each
# cycle): the histories, the frames and the time steps are the same byte for
# byte.
# usage: run_lane_builds_case.sh <kestrom> <taylor_bar.py> <n m layers>
set -euo pipefail
exe=$1; generator=$2; n=$3; m=$4; layers=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

python3 "$generator" "$n" "$m" "$layers" > "$work/taylor_bar.k"
for threads in 1 4; do
  for build in chosen avx2 sse2; do
    dir="$work/$build.$threads"
    mkdir -p "$dir"
    cp "$work/taylor_bar.k" "$dir/"
    if [ "$build" = chosen ]; then lanes=; else lanes=$build; fi
    (cd "$dir" && KESTROM_HOST_LANES=$lanes OMP_NUM_THREADS=$threads OMP_WAIT_POLICY=passive \
      "$exe" i=taylor_bar.k > screen.txt 2>&1) ||
      fail "run $build at $threads threads ended with $?: $(tail -5 "$dir/screen.txt")"
  done
  a="$work/chosen.$threads"
  for build in avx2 sse2; do
    b="$work/$build.$threads"
    frames=0
    for file in energy.out part.out node.out $(cd "$a" && ls kestrom_0*.zek); do
      [ -f "$b/$file" ] || fail "no $file in the $build run at $threads threads"
      cmp -s "$a/$file" "$b/$file" || fail "$file of the $build run differs at $threads threads"
      case "$file" in kestrom_0*) frames=$((frames + 1)) ;; esac
    done
    [ "$frames" -ge 2 ] || fail "only $frames frames at $threads threads"
    # dt.out without its last column, the wall clock.
    cmp -s <(awk '{ $NF = ""; print }' "$a/dt.out") <(awk '{ $NF = ""; print }' "$b/dt.out") ||
      fail "dt.out of the $build run differs at $threads threads"
    echo "$build at $threads threads: the same bits ($frames frames)"
  done
done
exit 0
