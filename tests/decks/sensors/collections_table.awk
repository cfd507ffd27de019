# The table of the function x at the eight nodes of collections.k.
{ x = ($1 == 2 || $1 == 3 || $1 == 6 || $1 == 7) ? "0.12500E+00" : "0.00000E+00"
  if ($2 != x) { print "node " $1 ": " $2; exit 1 } ++n }
END { if (n != 8) { print n " nodes"; exit 1 } }
