# Rows of sensor.out for a block at v0 = (8, -4, 2): printed digits hold
# v0 t (half a unit of the fifth digit is at most 5e-5 of the value).
function off(a, b) { d = a - b; if (d < 0) d = -d; s = b < 0 ? -b : b; return d > 5e-5 * s + 1e-12 }
{ t = $1 + 0
  if (off($6, 8 * t) || off($7, -4 * t) || off($8, 2 * t)) { print "displacement, row " NR; exit 1 }
  if ($9 != 8 || $10 != -4 || $11 != 2) { print "velocity, row " NR; exit 1 }
  for (k = 14; k <= 19; ++k) if ($k * $k > 1.0) { print "stress, row " NR; exit 1 }
  if ($2 == 6 && off($3, 0.125 + 8 * t)) { print "face sensor x, row " NR; exit 1 } }
END { if (NR != 18) { print NR " rows"; exit 1 } }
