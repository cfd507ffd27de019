#!/usr/bin/env bash
# Physics checks of selective mass scaling through the real executable.
#
# usage: run_sms_case.sh <kestrom> bar <lumped deck> <scaled deck> <beta> <period>
#          both runs keep the bar's first axial period (zero crossings of the
#          end velocity) within 1 %; the scaled run's first step is
#          sqrt(0.9 beta + 1) times the lumped one; only the scaled run shows
#          non-physical kinetic energy ("energy.out" column 9)
#        run_sms_case.sh <kestrom> translation <deck> <vx> <vy> <vz>
#          every node row of "node.out" keeps the initial velocity (1e-9)
#        run_sms_case.sh <kestrom> acceleration <deck> <ax> <ay> <az>
#          every node row after the start has the given acceleration (2e-4 of
#          its magnitude per cycle, 1e-4 on average over the run)
set -u
exe=$1; mode=$2; shift 2
source "$(dirname "$0")/../case_helpers.sh"
case $mode in
  bar)
    lumped=$1; scaled=$2; beta=$3; want=$4
    run lumped "$lumped"; run scaled "$scaled"
    for r in lumped scaled; do
      p=$(period "$work/$r/node.out") || fail "$r: fewer than three zero crossings"
      awk -v p="$p" -v w="$want" 'BEGIN { d = p / w - 1; exit !(d < 0.01 && d > -0.01) }' ||
        fail "$r: period $p, expected $want within 1 %"
    done
    s0=$(rows "$work/lumped/dt.out" | head -1 | awk '{ print $2 }')
    s1=$(rows "$work/scaled/dt.out" | head -1 | awk '{ print $2 }')
    awk -v a="$s0" -v b="$s1" -v beta="$beta" \
      'BEGIN { d = b / a / sqrt(0.9 * beta + 1) - 1; exit !(d < 1e-3 && d > -1e-3) }' ||
      fail "first steps $s0 and $s1: ratio not sqrt(0.9 * $beta + 1)"
    k9() { rows "$1" | awk '{ k = substr($0, 13 * 8 + 1, 13) + 0; if (k > m) m = k } END { print m + 0 }'; }
    awk -v k="$(k9 "$work/scaled/energy.out")" 'BEGIN { exit !(k > 0) }' ||
      fail "no non-physical kinetic energy under selective mass scaling"
    awk -v k="$(k9 "$work/lumped/energy.out")" 'BEGIN { exit !(k == 0) }' ||
      fail "non-physical kinetic energy without mass scaling"
    ;;
  translation)
    run deck "$1"
    rows "$work/deck/node.out" | awk -v x="$2" -v y="$3" -v z="$4" '
      function off(a, b) { d = a - b; if (d < 0) d = -d; return d > 1e-9 * (b < 0 ? -b : b) + 1e-12 }
      { n++; if (off($9, x) || off($10, y) || off($11, z)) { print "row " n ": " $9, $10, $11; bad = 1 } }
      END { exit bad || n < 4 }' || fail "a node left the rigid translation"
    ;;
  acceleration)
    run deck "$1"
    # Per cycle the solve stops at a residual of 1e-4 (squared 1e-8), so each
    # row holds the acceleration to 2e-4 of its magnitude; the velocity gained
    # over the run gives the mean acceleration to 1e-4.
    rows "$work/deck/node.out" | awk -v x="$2" -v y="$3" -v z="$4" '
      function off(a, b, tol) { d = a - b; if (d < 0) d = -d; return d > tol * g }
      BEGIN { g = sqrt(x * x + y * y + z * z) }
      $1 > 0 { n++; if (off($12, x, 2e-4) || off($13, y, 2e-4) || off($14, z, 2e-4)) {
                 print "row " n ": " $12, $13, $14; bad = 1 }
               if (!($2 in t0)) { t0[$2] = $1; v0[$2, 1] = $9; v0[$2, 2] = $10; v0[$2, 3] = $11 }
               t1[$2] = $1; v1[$2, 1] = $9; v1[$2, 2] = $10; v1[$2, 3] = $11 }
      END { for (k in t0) { dt = t1[k] - t0[k]
              if (off((v1[k, 1] - v0[k, 1]) / dt, x, 1e-4) || off((v1[k, 2] - v0[k, 2]) / dt, y, 1e-4) ||
                  off((v1[k, 3] - v0[k, 3]) / dt, z, 1e-4)) { print "node " k ": mean off"; bad = 1 } }
            exit bad || n < 4 }' || fail "a node's acceleration is not the applied one"
    ;;
  *) fail "unknown mode $mode" ;;
esac
