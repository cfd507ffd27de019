# ---- Witness plates ----------------------------------------------------------------------
set(_witness ${KESTROM_DECKS}/witness)
# A plate nothing hits: the golden header with its title table, rows of
# zeros, and an outline file without nodes in the working folder.
kestrom_deck(witness_intact_plate 0
  --copy ${_witness}/intact_plate.k
  --expect "^ Termination at time"
  --block witness.out ${_witness}/witness_header.golden
  --grep witness.out "^ 0\\.000000E\\+00         3( +0\\.00000E\\+00){6}$"
  --block witness_path.k ${_witness}/empty_path.txt
  --no-file witness_path.k.tmp
  -- i=intact_plate.k)
# A plate on a part that does not exist stops the build naming the command.
kestrom_deck(witness_unknown_part_stops 1
  --copy ${_witness}/unknown_part.k
  --expect "^ Error in command \\*OUTPUT_WITNESS_PLATE at line 29,2 in file unknown_part\\.k$"
  --expect "^ Invalid part ID \\(9\\)$"
  --reject "Termination at time"
  -- i=unknown_part.k)
