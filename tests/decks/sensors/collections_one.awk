# Rows of the averaged collections of collections.k: 1.
$2 != "0.10000E+01" { print "row " NR ": " $2; exit 1 }
