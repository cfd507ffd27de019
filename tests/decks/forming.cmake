# Sheet thickness in forming runs through the real executable, checked by
# forming/run_case.py against the closed forms of homogeneous motions, and
# the input checks of "OUTPUT_FORMING" and "INITIAL_THICKNESS".
set(_forming ${KESTROM_DECKS}/forming)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_forming_python ${Python3_EXECUTABLE})
else()
  set(_forming_python python3)
endif()
foreach(case squash stretch cubic_rest restart dump_restart regularised)
  add_test(NAME deck.forming.${case}
           COMMAND ${_forming_python} ${_forming}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.forming.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# Inclined, prism, quadratic and two-part sheets, and 1 against 8 threads
# (forming/run_sheet_cases.py).
foreach(case inclined prisms quadratic two_parts threads)
  add_test(NAME deck.forming.sheet_${case}
           COMMAND ${_forming_python} ${_forming}/run_sheet_cases.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.forming.sheet_${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

set(_forming_box "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_BOX\\n1, 1, 2, 2, 1, 0\\n-1, -1, 0, 1, 1, 0.2\\n")
# A record naming a node that does not exist: message 16 on the record's line.
kestrom_deck(forming_initial_thickness_unknown_node 1
  --put deck.k "${_forming_box}*OUTPUT_FORMING\\n1\\n*INITIAL_THICKNESS\\n1, 0.2\\n999, 0.2\\n*END\\n"
  --expect "^ Error in command \\*INITIAL_THICKNESS at line 17,1 in file deck\\.k$"
  --expect "^ Invalid node ID [(]999[)]$"
  -- i=deck.k)
# A negative initial thickness is no thickness: message 171 on the record's
# line and field (0 stays allowed: the build measures the node).
kestrom_deck(forming_initial_thickness_negative 1
  --put deck.k "${_forming_box}*OUTPUT_FORMING\\n1\\n*INITIAL_THICKNESS\\n1, 0.2\\n2, -0.2\\n*END\\n"
  --expect "^ Error in command \\*INITIAL_THICKNESS at line 17,2 in file deck\\.k$"
  --expect "^ Invalid value$"
  -- i=deck.k)
kestrom_deck(forming_switch_invalid_value 1
  --put deck.k "${_forming_box}*OUTPUT_FORMING\\n2\\n*END\\n"
  --expect "^ Error in command \\*(OUTPUT_)?FORMING at line 14,1 in file deck\\.k$"
  --expect "^ Invalid value"
  -- i=deck.k)
kestrom_deck(forming_second_command 1
  --put deck.k "${_forming_box}*OUTPUT_FORMING\\n1\\n*FORMING\\n1\\n*END\\n"
  --expect "^ Error in command \\*(OUTPUT_)?FORMING"
  --expect "^ Multiple commands not allowed"
  -- i=deck.k)
# With the switch off the initial thicknesses are not read.
kestrom_deck(forming_switch_off_runs 0
  --put deck.k "${_forming_box}*OUTPUT_FORMING\\n0\\n*INITIAL_THICKNESS\\n999, 0.2\\n*END\\n"
  -- i=deck.k)
# The particle state file due at the end time is written once, in the cycle
# that reaches it, and not again at every cycle of the springback phase.
kestrom_deck(forming_springback_sph_end_record 0
  --copy ${_forming}/sph_springback.k
  --expect "^ Termination at time +0\\.001[0-9]+$"
  --file kestrom_state_sph1.bin --no-file kestrom_state_sph2.bin
  -- i=sph_springback.k)
# Springback of an elastic-plastic strip bent in plane strain against the
# closed form of the section's moment (forming/bent_strip.py), on three
# meshes: the coarsest here, the two finer ones among the long tests; an
# elastic strip springs back to flat.
foreach(case coarse elastic medium fine)
  add_test(NAME deck.forming.bent_strip_${case}
           COMMAND ${_forming_python} ${_forming}/bent_strip.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.forming.bent_strip_${case} PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
set_tests_properties(deck.forming.bent_strip_medium deck.forming.bent_strip_fine PROPERTIES
                     LABELS "long" TIMEOUT 3600)
