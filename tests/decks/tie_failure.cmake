# Tie failure: whole runs of tied blocks pulled, pushed and sheared, checked
# against known answers by tie_failure/run_case.py, which writes each deck
# from its parameters.
# - force criterion: the ties of a command are released in the cycle their
#   summed normal force passes the tensile failure force; every release
#   writes its info line, none without log files; with a failure time of
#   2.5 steps the sums must hold in three consecutive cycles;
# - tie force: a loaded block pulls its tied neighbour with the share of the
#   load its mass takes (1 %);
# - cohesive ties: released at their strength, softened linearly to zero at
#   twice the fracture energy over the strength, the work equal to the
#   fracture energy times the area and in the energy balance (1 %); slave
#   faces leaning at a cosine above 0.6 to the master give their nodes area,
#   below it none; pure shear (a tube twisted in a tube): every tie released
#   together at tau_fail, no tension, the work GII times the area;
# - the same deck in SI and in mm-tonne-s: equal force and work histories;
# - function and bolt criteria, the bolt axis from a cylindrical hole; the
#   info block of the definitions;
# - penalty-spring ties: their forces in the rows, released by the force,
#   function and bolt criteria;
# - dumped and continued with "d=", and at 1 and 4 threads: bitwise equal;
# - the nodal stages on the device: the same rows and releases as the CPU.
set(_tie_failure ${KESTROM_DECKS}/tie_failure)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_tie_failure_python ${Python3_EXECUTABLE})
else()
  set(_tie_failure_python python3)
endif()

foreach(case force_release cohesive_opening cohesive_bilinear function_release bolt_flat
             tie_force info_block continued unknown_function unit_systems
             gpu_matches_cpu force_count penalty_criteria slanted_sides bolt_cylinder
             cohesive_shear)
  add_test(NAME deck.tie_failure.${case}
           COMMAND ${_tie_failure_python} ${_tie_failure}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.tie_failure.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# A cohesive definition needs positive strengths: a zero or negative one
# stops the run naming the command and the field.
set(_merge_failure_errors
  "sig_fail:5, 0.0, 1.0, 1.0, 1.0:5,2"
  "tau_fail:5, 1.0, -1.0, 1.0, 1.0:5,3")
foreach(_entry IN LISTS _merge_failure_errors)
  string(REPLACE ":" ";" _parts "${_entry}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _card)
  list(GET _parts 2 _at)
  kestrom_deck(tie_failure.error_${_name} 1
    --put bad.k "*KEYWORD\\n*TIME\\n0.01\\n*MERGE_FAILURE_COHESIVE\\n${_card}\\n*END\\n"
    --expect "^ Error in command \\*MERGE_FAILURE_COHESIVE at line ${_at} in file bad.k"
    --expect "^ Invalid value"
    --reject "Termination at time"
    -- i=bad.k)
endforeach()
