#!/usr/bin/env bash
# Runs solid decks in fresh folders and checks their histories against known
# answers.
#
# usage: run_solid_case.sh <kestrom> <check> <deck> [deck2] [values...]
#   pull_elastic <deck> E nu L   one elastic hexahedron pulled along x:
#                                sigma_xx = E ln(lambda), lateral log strain
#                                -nu ln(lambda), reaction ("prescribed.out")
#                                sigma_xx times the current area, internal energy
#                                V0 E int_0^e s exp((1 - 2 nu) s) ds (1 %)
#   pull_jc <deck> E A B n L     one Johnson-Cook hexahedron pulled along x:
#                                sigma = A + B ep^n, ep = ln(lambda) - sigma/E,
#                                reaction sigma times the current area,
#                                internal energy V0 (sigma^2/(2E) + A ep
#                                + B ep^(n+1)/(n+1)) (1 %)
#   force <deck> F M             a force F spread over a free block of mass M:
#                                x = F t^2/(2M) ("node.out"), work
#                                F^2 t^2/(2M) ("load_force.out")
#   mirror <full> <half>         the half block (x >= 0) against the full
#                                block: mirrored displacements and velocities
#                                agree to 1e-9 of their largest values
# Every check also reads the ASCII files it uses against their headers: one
# fixed-width field per column record in every row.
set -u
exe=$1; check=$2; shift 2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
log=""
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$log"; exit 1; }

# run <folder> <deck>: the run ends normally.
run() {
  mkdir -p "$root/$1"; cp "$2" "$root/$1/"
  log=$(cd "$root/$1" && timeout 150 "$exe" "i=$(basename "$2")" 2>&1 < /dev/null)
  local rc=$?
  [ "$rc" -eq 0 ] || fail "$(basename "$2"): exit code $rc"
  grep -q "^ Termination at time" <<<"$log" || fail "$(basename "$2"): no termination line"
}

# columns <file> <widths of the leading fields>: as many fields as column
# records, each of its width; the remaining fields are 13 wide.
columns() {
  local file=$1 lead=$2
  [ -f "$file" ] || fail "missing $file"
  local records
  records=$(grep -Ec '^#[.!$] ' "$file")
  awk -v lead="$lead" -v n="$records" -v f="$file" '
    BEGIN { k = split(lead, w, " "); len = 0
            for (i = 1; i <= k; i++) len += w[i]; len += 13 * (n - k) }
    /^#/ { next }
    { rows++
      if (length($0) != len) { print f ": row " rows " is " length($0) " long, expected " len; exit 1 }
      if (NF != n) { print f ": row " rows " has " NF " fields for " n " column records"; exit 1 } }
    END { if (rows < 2) { print f ": " rows + 0 " rows"; exit 1 } }' "$file" || fail "$file rows against its header"
}

case $check in
pull_elastic)
  deck=$1; E=$2; nu=$3; L=$4
  run r "$deck"; cd "$root/r"
  columns node.out "13 10"; columns element.out "13 10 10"; columns energy.out "13"
  columns prescribed.out "13 10"
  # node.out: stretch of the free corner; element.out: sigma_xx at point 1;
  # energy.out: internal energy (elastic + plastic and viscous).
  awk -v E="$E" -v nu="$nu" -v L="$L" '
    FILENAME == "node.out" && !/^#/ { dx[$1] = $6; dy[$1] = $7 }
    FILENAME == "element.out" && !/^#/ && $3 == 1 { s[$1] = $4 }
    FILENAME == "energy.out" && !/^#/ { w[$1] = $2 + $3 }
    FILENAME == "prescribed.out" && !/^#/ { f[$1] = $7 < 0 ? -$7 : $7 }
    END {
      for (t in dx) {
        e = log(1 + dx[t] / L); if (e < 0.01) continue
        fa = s[t] * (L + dy[t]) * (L + dy[t])
        if ((f[t] - fa) / fa > 0.01 || (fa - f[t]) / fa > 0.01) {
          printf "t %s: reaction %g, sigma_xx times the current area %g\n", t, f[t], fa; bad = 1 }
        n++
        want = E * e
        if ((s[t] - want) / want > 0.01 || (want - s[t]) / want > 0.01) {
          printf "t %s: sigma_xx %g, E ln(lambda) %g\n", t, s[t], want; bad = 1 }
        lat = log(1 + dy[t] / L); wl = -nu * e
        if ((lat - wl) / wl > 0.01 || (wl - lat) / wl > 0.01) {
          printf "t %s: lateral log strain %g, expected %g\n", t, lat, wl; bad = 1 }
        a = 1 - 2 * nu; ew = E * L * L * L * (exp(a * e) * (a * e - 1) + 1) / (a * a)
        if (!(t in w) || (w[t] - ew) / ew > 0.01 || (ew - w[t]) / ew > 0.01) {
          printf "t %s: internal energy %g, expected %g\n", t, w[t], ew; bad = 1 }
      }
      if (n < 3) { print "only " n + 0 " rows beyond 1 % stretch"; bad = 1 }
      exit bad }' node.out element.out energy.out prescribed.out || fail "uniaxial elastic stretch"
  ;;
pull_jc)
  deck=$1; E=$2; A=$3; B=$4; n=$5; L=$6
  run r "$deck"; cd "$root/r"
  columns node.out "13 10"; columns element.out "13 10 10"; columns energy.out "13"
  columns prescribed.out "13 10"
  awk -v E="$E" -v A="$A" -v B="$B" -v n="$n" -v L="$L" '
    function off(a, b) { return (a - b) / b > 0.01 || (b - a) / b > 0.01 }
    FILENAME == "node.out" && !/^#/ { dx[$1] = $6; dy[$1] = $7 }
    FILENAME == "element.out" && !/^#/ && $3 == 1 { s[$1] = $4 }
    FILENAME == "energy.out" && !/^#/ { w[$1] = $2 + $3 }
    FILENAME == "prescribed.out" && !/^#/ { f[$1] = $7 < 0 ? -$7 : $7 }
    END {
      for (t in dx) {
        ep = log(1 + dx[t] / L) - s[t] / E; if (ep < 0.002) continue
        k++
        fa = s[t] * (L + dy[t]) * (L + dy[t])
        if (off(f[t], fa)) { printf "t %s: reaction %g, sigma times the current area %g\n", t, f[t], fa; bad = 1 }
        want = A + B * exp(n * log(ep))
        if (off(s[t], want)) { printf "t %s: sigma %g, A + B ep^n %g (ep %g)\n", t, s[t], want, ep; bad = 1 }
        ew = L * L * L * (s[t] * s[t] / (2 * E) + A * ep + B * exp((n + 1) * log(ep)) / (n + 1))
        if (!(t in w) || off(w[t], ew)) { printf "t %s: internal energy %g, expected %g\n", t, w[t], ew; bad = 1 }
      }
      if (k < 3) { print "only " k + 0 " plastic rows"; bad = 1 }
      exit bad }' node.out element.out energy.out prescribed.out || fail "uniaxial Johnson-Cook stretch"
  ;;
force)
  deck=$1; F=$2; M=$3
  run r "$deck"; cd "$root/r"
  columns node.out "13 10"; columns load_force.out "13 10"
  # The steps vary: the central differences meet the parabola to 1e-4
  # (a first step off by half a step would miss by dt/t, 2e-3 here); printed
  # with five digits. Round-off leaves below 1e-12 m across the force.
  awk -v F="$F" -v M="$M" '
    !/^#/ && $1 > 0 { t = $1; x = F * t * t / (2 * M); d = $6 - x; if (d < 0) d = -d
      if (d > 1e-4 * x + 1e-12) { printf "t %g node %s: x %s, F t^2/(2M) %g\n", t, $2, $6, x; bad = 1 }
      for (c = 7; c <= 8; c++) if ($c > 1e-12 || $c < -1e-12) { printf "t %g node %s: transverse motion %s\n", t, $2, $c; bad = 1 }
      rows++ }
    END { exit bad || rows < 10 }' node.out || fail "displacements of the pushed block"
  awk -v F="$F" -v M="$M" '
    !/^#/ && $2 == 1 { t = $1; W = F * F * t * t / (2 * M); d = $7 - W; if (d < 0) d = -d
      if (d > 1e-4 * W + 1e-12) { printf "t %g: work %s, F^2 t^2/(2M) %g\n", t, $7, W; bad = 1 }
      if ($3 + 0 != F || $4 + 0 != F) { printf "t %g: force %s %s, expected %g\n", t, $3, $4, F; bad = 1 } }
    !/^#/ && $2 != 1 { for (c = 3; c <= 7; c++) if ($c != 0) { printf "t %g: inactive command %s has %s\n", t, $2, $c; bad = 1 } }
    END { exit bad }' load_force.out || fail "load_force.out"
  ;;
mirror)
  full=$1; half=$2
  run full "$full"; run half "$half"; cd "$root"
  columns full/node.out "13 10"; columns half/node.out "13 10"
  columns full/prescribed.out "13 10"; columns half/prescribed.out "13 10"
  # Nodes by their initial position (x - dx); the full block at (x, y, z)
  # and (-x, y, z) against the half block at (x, y, z), with dx and vx
  # mirrored. Printed values carry five digits: beyond 1e-9 of the largest
  # value, two values may differ by one unit of their last printed digit.
  awk '
    function um(v) { return sprintf("%d", v < 0 ? -int(-v * 1e6 + 0.5) : int(v * 1e6 + 0.5)) }
    function key(f) { return $1 " " um(($3 - $6) * f) " " um($4 - $7) " " um($5 - $8) }
    function mag(v) { return v < 0 ? -v : v }
    FILENAME ~ /half/ && !/^#/ { for (c = 6; c <= 11; c++) h[key(1), c] = $c; nh++; next }
    !/^#/ { for (c = 6; c <= 11; c++) { v = $c; g[NR, c] = v; if (mag(v) > big[c > 8]) big[c > 8] = mag(v) }
            kp[NR] = key(1); km[NR] = key(-1); nf++; if (kp[NR] == km[NR]) nf0++ }
    END {
      for (r in kp) for (s = 1; s >= -1; s -= 2) {
        k = s == 1 ? kp[r] : km[r]
        if (!((k, 6) in h)) continue
        pairs++
        for (c = 6; c <= 11; c++) {
          a = g[r, c]; b = h[k, c]; if (c == 6 || c == 9) a = s * a
          tol = 1e-9 * big[c > 8] + 1e-5 * (mag(a) > mag(b) ? mag(a) : mag(b))
          if (mag(a - b) > tol) { printf "%s column %d: full %s, half %s\n", k, c, a, b; bad = 1 }
        }
      }
      if (big[0] == 0 || big[1] == 0) { print "no motion"; bad = 1 }
      if (pairs != nf + nf0 || 2 * nh != nf + nf0) { printf "%d pairs of %d full and %d half rows\n", pairs, nf, nh; bad = 1 }
      exit bad }' full/node.out half/node.out || fail "full block against half block"
  ;;
*) echo "unknown check $check"; exit 2 ;;
esac
exit 0
