# Rows of plate.k: thickness 2 while the window is open, the direction the
# normal of the nearer face; 0 before tb; the fixed sensor keeps its point.
function fail(msg) { print "row " NR ": " msg; bad = 1 }
function near(a, b) { return (a - b < 1e-9 && b - a < 1e-9) }
{
  t = $1 + 0; id = $2 + 0
  if (id == 3 && t < 1e-3) {
    if ($6 + 0 != 0 || $7 + 0 != 0 || $8 + 0 != 0 || $9 + 0 != 0) fail("sensor 3 before tb")
    next
  }
  if (!near($6, 2)) fail("thickness " $6)
  if ((id == 1 || id == 4) && !near($9 * $9, 1)) fail("direction " $9)
  if (id == 2 && !near($9, -1)) fail("sensor 2 direction " $9)
  if ((id == 3 || id == 5) && !near($9, 1)) fail("direction " $9)
  if (id == 4 && !(near($3, 2.5) && near($4, 2.5) && near($5, 1))) fail("fixed point moved")
  dx = $3 - 3.5 - t  # printed to five digits
  if (id == 5 && (dx > 6e-5 || dx < -6e-5)) fail("sensor 5 does not move with the plate")
  seen[id] = 1
}
END { if (length(seen) != 5) fail("missing sensors"); exit bad }
