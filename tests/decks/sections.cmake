# ---- Section outputs ---------------------------------------------------------------------
# Whole runs checked against mechanics by sections/run_section_case.py: a bar
# of hexahedra or tetrahedra pulled quasi-statically carries the applied force
# through both kinds of section, a bent bar its couple, a written bending
# stress its moment; the impulse through a joint is the momentum beyond it;
# the golden header; the rows do not depend on the thread count.
set(_sections ${KESTROM_DECKS}/sections)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_sections_python ${Python3_EXECUTABLE})
else()
  set(_sections_python python3)
endif()
foreach(case hexl tetl bending written header joint threads)
  add_test(NAME deck.sections.${case}
           COMMAND ${_sections_python} ${_sections}/run_section_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.sections.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# A seventh field below -1 selects no method: the build stops naming the command.
kestrom_deck(sections_method_below_minus_one_stops 1
  --copy ${_sections}/bad_method.k
  --expect "^ Error in command \\*OUTPUT_SECTION"
  --expect "^ Invalid value"
  --reject "Termination at time"
  -- i=bad_method.k)
# A section ID that no section has, read by a function: the run stops naming
# the function.
kestrom_deck(sections_unknown_id_in_function_stops 1
  --copy ${_sections}/unknown_id.k
  --expect "^ Error in command \\*FUNCTION"
  --expect "^ Invalid rigid body joint ID \\(42\\)$"
  --reject "Termination at time"
  -- i=unknown_id.k)
