# Rows at time 0 of sensor.out and sensor_part.out for the deck
# stressed_parts.k: uniaxial sxx = 1e8 in part 1; 1e8 and 2e8 over volumes
# 1e-6 and 2e-6 in part 2.
function off(a, b) { d = a - b; if (d < 0) d = -d; s = b < 0 ? -b : b; return d > 5e-5 * s }
$1 != 0 { next }
$2 == 5 {
  seen5 = 1
  if (off($14, 1e8) || off($26, 1e8) || off($27, -1e8 / 3) || off($28, 1e8)) {
    print "point sensor: " $14 " " $26 " " $27 " " $28; exit 1 }
}
$2 == 11 { seen11 = 1; if (off($3, 1e8)) { print "part sensor 11: " $3; exit 1 } }
$2 == 12 { seen12 = 1; if (off($3, 5e8 / 3)) { print "part sensor 12: " $3; exit 1 } }
END { if (!seen5 && !(seen11 && seen12)) { print "rows at time 0 missing"; exit 1 } }
