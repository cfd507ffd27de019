# Rows of the user outputs of user_outputs.k, in single precision to the
# printed digits: blast_test_12.out holds t, 1000 t, 1 + 20000 t and 0.1 in
# 13-character fields; ___up_3.out holds curve 2 against curve 1.
function off(a, b) { d = a - b; if (d < 0) d = -d; s = b < 0 ? -b : b; return d > 5e-5 * s + 1e-30 }
NF == 4 {
  t = $1 + 0
  if (length($0) != 52) { print "row " NR " is " length($0) " long"; exit 1 }
  if (off($2, 1000 * t) || off($3, 1 + 20000 * t) || off($4, 0.1)) { print "row " NR; exit 1 }
  next
}
NF == 2 { if (off($2, 1 + 20 * $1)) { print "row " NR; exit 1 }; next }
{ print "row " NR " has " NF " fields"; exit 1 }
