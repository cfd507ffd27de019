# WELD through the real executable: fillet beads along the joint of two
# plates at a right angle (straight, bent and closed paths, the three section
# types, element counts), "weld.k" against its golden text, the end of the
# run, the messages, and the bead read back and run for 100 cycles.
add_test(NAME deck.weld_beads
         COMMAND ${Python3_EXECUTABLE} ${KESTROM_DECKS}/weld/check_weld.py $<TARGET_FILE:kestrom>)
set_tests_properties(deck.weld_beads PROPERTIES TIMEOUT 300)
# A command of zeros is read and its section type refused by name.
kestrom_deck(weld_zero_command_refused 1
  --put zero.k "*KEYWORD\\n*TIME\\n0.01, 0.0, 0.0, 0.001\\n*WELD\\n0\\n0\\n*END\\n"
  --expect "^ Error in command \\*WELD at line 5,2 in file zero\\.k$"
  --expect "^ Invalid weld section type$"
  --no-file weld.k
  -- i=zero.k)
