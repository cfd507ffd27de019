# Reads the "Energy_levels.out" of a half model with symmetry ghosts, then the
# one of its full model; fails when, up to time tmax, any energy column of the
# half model differs from half the full model's by more than tol times the
# half model's starting kinetic energy, or when the full model's rows stop
# before tmax.
FNR == NR {
  if ($1 !~ /#/) { n++; for (k = 1; k <= 7; k++) h[n, k] = $k; if (n == 1) k0 = $5 }
  next
}
$1 !~ /#/ {
  m++
  if (h[m, 1] > tmax) next
  compared++
  for (k = 2; k <= 7; k++) {
    d = h[m, k] - $k / 2
    if (d < 0) d = -d
    if (d > worst) worst = d
  }
}
END {
  printf "largest difference %.3e of the starting kinetic energy\n", worst / k0
  for (i = 1; i <= n; i++) if (h[i, 1] <= tmax) due++
  if (due < 10 || compared != due || !(k0 > 0) || worst > tol * k0) exit 1
}
