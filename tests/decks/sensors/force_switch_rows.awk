# Rows of load_force.out: the force is 0 until 5e-5 s and on from the
# cycle after the sensor has moved 0.0004 m.
    { t = $1 + 0
  if ($3 != 0 && t < 5e-5 * (1 - 1e-6)) { print "on at " t; exit 1 }
  if ($3 != 0 && on == 0) { on = t; if (t - 5e-5 > 2.5 * (t - last)) { print "late: " t; exit 1 } }
  if (on != 0 && $3 == 0) { print "off again at " t; exit 1 }
  last = t }
END { if (on == 0) { print "never on"; exit 1 } }
