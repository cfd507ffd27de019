# Holes drilled at model build through the real executable, checked by
# trim_hole/run_case.py: a drilled plate pulled at its ends (mass against the
# closed form, the same outputs at 1 and 8 threads) and a drilled cubic plate
# at rest for 100 cycles. A bad card stops with its numbered message.
set(_trim_hole ${KESTROM_DECKS}/trim_hole)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_trim_hole_python ${Python3_EXECUTABLE})
else()
  set(_trim_hole_python python3)
endif()
foreach(case plate_pull cubic_rest)
  add_test(NAME deck.trim_hole.${case}
           COMMAND ${_trim_hole_python} ${_trim_hole}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.trim_hole.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

kestrom_deck(trim_hole_stops_intersecting 1
  --put deck.k "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_BOX\\n1, 1, 4, 4, 1, 0\\n-1, -1, 0, 1, 1, 0.5\\n*TABLE\\n5, 6\\n0, 0, 0.5, 0, 0, -1\\n0.3, 0, 0.5, 0, 0, -1\\n*TRIM_HOLE\\n1\\n6, 1, 5, 1.0, 1.0, 0.0, 0\\n*END\\n"
  --expect "^ Error in command \\*TRIM_HOLE at line [0-9]+,3 in file deck\\.k$"
  --expect "^ Intersecting holes$"
  -- i=deck.k)
