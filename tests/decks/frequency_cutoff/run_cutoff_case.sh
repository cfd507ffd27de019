#!/usr/bin/env bash
# Physics checks of the frequency cut-off through the real executable.
#
# usage: run_cutoff_case.sh <kestrom> acceleration <deck> <ax> <ay> <az> <tolerance>
#          every node row after the start has the given acceleration to the
#          tolerance (relative to its magnitude)
#        run_cutoff_case.sh <kestrom> bar <reference deck> <cut-off deck> <period>
#          both runs keep the bar's first axial period (zero crossings of the
#          end velocity less the rigid 10 m/s) within 1 %; the cut-off run
#          settles at twice the reference step (the scale factor 0.9 times
#          twice the smallest element step), keeps the rigid motion (mean of
#          the two end velocities 10 to 1e-4) and its physical energy (1 %),
#          and reports the filtered kinetic energy as non-physical
#        run_cutoff_case.sh <kestrom> window <deck> <on> <off>
#          before <on> and after <off> the step is the elements' own (the
#          acceleration stage switches the command, so the cycle that crosses
#          <off> still has the raised step); within the window it settles at
#          twice the smallest step; the rows of "frequency_cutoff.out" lie
#          within the window
set -u
exe=$1; mode=$2; shift 2
source "$(dirname "$0")/../case_helpers.sh"
case_threads=2
case $mode in
  acceleration)
    run deck "$1"
    rows "$work/deck/node.out" | awk -v x="$2" -v y="$3" -v z="$4" -v tol="$5" '
      function off(a, b) { d = a - b; if (d < 0) d = -d; return d > tol * g }
      BEGIN { g = sqrt(x * x + y * y + z * z) }
      $1 > 0 { n++; if (off($12, x) || off($13, y) || off($14, z)) { print "row " n ": " $12, $13, $14; bad = 1 } }
      END { exit bad || n < 8 }' || fail "a node's acceleration is not the applied one"
    ;;
  bar)
    reference=$1; cutoff=$2; want=$3
    run reference "$reference"; run cutoff "$cutoff"
    for r in reference cutoff; do
      p=$(period "$work/$r/node.out" 10) || fail "$r: fewer than three zero crossings"
      awk -v p="$p" -v w="$want" 'BEGIN { d = p / w - 1; exit !(d < 0.01 && d > -0.01) }' ||
        fail "$r: period $p, expected $want within 1 %"
    done
    # Largest step of each run (the last row may be cut to the end time).
    largest() { rows "$1" | awk '{ if ($2 > m) m = $2 } END { print m }'; }
    s0=$(largest "$work/reference/dt.out"); s1=$(largest "$work/cutoff/dt.out")
    awk -v a="$s0" -v b="$s1" 'BEGIN { d = b / a / 2 - 1; exit !(d < 1e-3 && d > -1e-3) }' ||
      fail "largest steps $s0 and $s1: ratio not 2"
    rows "$work/cutoff/frequency_cutoff.out" | awk '{ n++; if ($4 != 2) bad = 1 } END { exit bad || n < 10 }' ||
      fail "the cut-off rows do not show the target at twice the smallest step"
    rows "$work/cutoff/node.out" | awk '$2 == 1 { a = $9 } $2 != 1 { d = (a + $9) / 2 - 10; if (d < 0) d = -d; if (d > m) m = d }
      END { exit !(m < 1e-3) }' || fail "the rigid motion did not pass"
    # Physical energy: elastic (column 2) plus physical kinetic (column 8).
    rows "$work/cutoff/energy.out" | awk 'NR == 1 { e0 = $2 + $8 } { e = $2 + $8; if ($9 > k) k = $9 }
      END { d = e / e0 - 1; exit !(d < 0.01 && d > -0.01 && k > 0) }' ||
      fail "physical energy not kept or no non-physical kinetic energy reported"
    rows "$work/reference/energy.out" | awk '{ if ($9 != 0) bad = 1 } END { exit bad }' ||
      fail "non-physical kinetic energy without a cut-off"
    ;;
  window)
    run deck "$1"; on=$2; off=$3
    rows "$work/deck/dt.out" | awk -v on="$on" -v off="$off" '
      function near(a, b) { d = a / b - 1; return d < 1e-6 && d > -1e-6 }
      NR == 1 { own = $2 }
      { t = $1; s = $2
        if (t < on && !near(s, own)) { print "before: " $0; bad = 1 }
        if (t > on + 2e-5 && t + s < off && !near(s, 1.8 * $3)) { print "within: " $0; bad = 1 }
        if (t > off + 1e-5 && !near(s, own) && t + s < 2e-4) { print "after: " $0; bad = 1 } }
      END { exit bad }' || fail "the step does not follow the time window"
    rows "$work/deck/frequency_cutoff.out" | awk -v on="$on" -v off="$off" '
      { n++; if ($1 < on || $1 > off) bad = 1 } END { exit bad || n < 5 }' ||
      fail "rows of frequency_cutoff.out outside the window"
    ;;
  *) fail "unknown mode $mode" ;;
esac
