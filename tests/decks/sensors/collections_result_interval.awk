# A collection written on the result interval (4e-5 s) of a 1e-4 s run: three
# rows, none at the end of the run.
END { if (NR != 3) { print NR " rows"; exit 1 } }
