# Front speed of a bar of length L (-v L=...) stopped end-on by a rigid wall:
# behind the front the bar is at rest, so its kinetic energy falls as
# KE0 (1 - c t / L). c from the least-squares slope of the kinetic energy
# (column 5 of sph_part_energy.out) over [t0, t1] (-v t0=... t1=...).
# With -v c=... tol=... the run passes when |c_fit / c - 1| <= tol
# (inside=1) or > tol (inside=0).
$1 !~ /#/ && n0 == 0 { e0 = $5; n0 = 1 }
$1 !~ /#/ && $1 + 0 >= t0 && $1 + 0 <= t1 {
  n++; sx += $1; sy += $5; sxx += $1 * $1; sxy += $1 * $5
}
END {
  if (n < 5 || !(e0 > 0)) { print "too few rows"; exit 1 }
  fit = -(n * sxy - sx * sy) / (n * sxx - sx * sx) * L / e0
  dev = fit / c - 1
  printf "front speed %.1f m/s, %+.2f %% from %.1f m/s\n", fit, 100 * dev, c
  if (dev < 0) dev = -dev
  if (inside ? dev > tol : dev <= tol) exit 1
}
