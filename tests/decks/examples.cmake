# The example decks as an engineer runs them, checked against physics: a
# coarse, free-edged copy of the plate perforation (momentum, energy,
# contact penetration, the projectile through the plate, one result for one
# and four threads) and a coarse copy of the blast plate (a plastic dent away
# from the charge, energy, one result for one and four threads).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ex_python ${Python3_EXECUTABLE})
else()
  set(_ex_python python3)
endif()
add_test(NAME deck.example_plate_perforation
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_perforation.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/plate_perforation.py)
if(KESTROM_SANITIZE)
  set_tests_properties(deck.example_plate_perforation PROPERTIES TIMEOUT 1800)
else()
  set_tests_properties(deck.example_plate_perforation PROPERTIES TIMEOUT 300)
endif()
add_test(NAME deck.example_blast_plate
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_blast_plate.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/blast_plate.py)
if(KESTROM_SANITIZE)
  set_tests_properties(deck.example_blast_plate PROPERTIES TIMEOUT 2400)
else()
  set_tests_properties(deck.example_blast_plate PROPERTIES TIMEOUT 400)
endif()
# The perforation stopped mid-penetration with a dump and continued with "d="
# ends bitwise where the uninterrupted run ends.
add_test(NAME deck.example_plate_perforation_restart
         COMMAND ${KESTROM_DECKS}/examples/check_perforation_restart.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/plate_perforation.py)
set_tests_properties(deck.example_plate_perforation_restart PROPERTIES TIMEOUT 600)
