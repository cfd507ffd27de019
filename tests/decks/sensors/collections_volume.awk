# Rows of the extensive collection of collections.k: the volume of the
# element, 1.953125e-3.
$2 != "0.19531E-02" { print "row " NR ": " $2; exit 1 }
