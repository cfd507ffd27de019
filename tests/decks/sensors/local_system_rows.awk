# Rows of sensor.out for local_system.k: local axes (global z, x, y), the
# position from the system's origin (sensor 8) or the global one (sensor 9).
function off(a, b) { d = a - b; if (d < 0) d = -d; s = b < 0 ? -b : b; return d > 5e-5 * s + 1e-12 }
{ t = $1 + 0
  if ($2 == 8) { x = -2.9375; y = -0.9375; z = -1.9375 } else { x = 0.0625; y = 0.0625; z = 0.0625 }
  if (off($3, x + 2 * t) || off($4, y + 8 * t) || off($5, z - 4 * t)) { print "position, row " NR; exit 1 }
  if (off($6, 2 * t) || off($7, 8 * t) || off($8, -4 * t)) { print "displacement, row " NR; exit 1 }
  if ($9 != 2 || $10 != 8 || $11 != -4) { print "velocity, row " NR; exit 1 } }
