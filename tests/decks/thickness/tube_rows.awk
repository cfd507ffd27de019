# Rows of quadratic_tube.k: the wall thickness b - a = 0.2 m within 1e-4.
function fail(msg) { print "row " NR ": " msg; bad = 1 }
{
  d = $6 - 0.2
  if (d > 1e-4 || d < -1e-4) fail("thickness " $6)
  seen[$2 + 0] = 1
}
END { if (length(seen) != 2) fail("missing sensors"); exit bad }
