#!/usr/bin/env bash
# Runs a deck whose element history follows Johnson-Cook points without rate
# and heat terms, and checks the hardening against its known law: no point
# ever reports less plastic strain than the initial ep0, and every row whose
# point has flowed (ep > ep0 + 1e-4) carries the von Mises stress
# A + B ep^n within 0.1 %. At least `rows` such rows must be found.
# Optional welded yield stresses w_odd (points 1, 4, 5, 8 of a hexahedron, at
# xi = -0.57735) and w_even (points 2, 3, 6, 7) start the curve at w below the
# transition strain 1: w + (B + A - w) ep^n, which is A + B ep^n for w = A.
#
# usage: run_yield_case.sh <kestrom> <deck> <A> <B> <n> <ep0> <rows> [<w_odd> <w_even>]
set -u
exe=$1; deck=$2; a=$3; b=$4; n=$5; ep0=$6; rows=$7; w_odd=${8:-$3}; w_even=${9:-$3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deck" "$work/"
cd "$work"
out=$(timeout 120 "$exe" "i=$(basename "$deck")" 2>&1 < /dev/null; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ -e element.out ] || fail "missing element.out"
# Columns: time, id, ip, six stresses, six strains, volume, plastic strain, damage.
result=$(grep -v '^#' element.out | awk -v a="$a" -v b="$b" -v n="$n" -v ep0="$ep0" -v w1="$w_odd" -v w2="$w_even" '
  { ep = $17 + 0
    if (ep < ep0 * (1 - 1e-6)) { print "row " NR ": plastic strain " ep " below " ep0; bad = 1; exit }
    if (ep <= ep0 + 1e-4) next
    sx = $4; sy = $5; sz = $6; txy = $7; tyz = $8; tzx = $9
    vm = sqrt(0.5 * ((sx - sy)^2 + (sy - sz)^2 + (sz - sx)^2) + 3 * (txy^2 + tyz^2 + tzx^2))
    ip = $3 + 0
    w = (ip == 1 || ip == 4 || ip == 5 || ip == 8) ? w1 : w2
    y = w + (b + a - w) * ep^n
    if (vm > y * 1.001 || vm < y * 0.999) { print "row " NR ": von Mises " vm ", yield " y; bad = 1; exit }
    flowed++ }
  END { if (!bad) print "flowed " flowed + 0 }')
case "$result" in
  flowed*) [ "${result#flowed }" -ge "$rows" ] || fail "only ${result#flowed } yielded rows" ;;
  *) fail "$result" ;;
esac
exit 0
