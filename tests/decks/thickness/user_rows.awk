# "thicks(5)" written by the user output: 2 in every row.
{ if ($2 + 0 != 2) { print "row " NR ": " $0; bad = 1 } }
END { exit bad }
