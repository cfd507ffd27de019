# Tie failure: whole runs of tied blocks pulled, pushed and sheared, checked
# against known answers by tie_failure/run_case.py, which writes each deck
# from its parameters.
# - force criterion: the ties of a command are released in the cycle their
#   summed normal force passes the tensile failure force; every release
#   writes its info line, none without log files;
# - tie force: a loaded block pulls its tied neighbour with the share of the
#   load its mass takes (1 %);
# - cohesive ties: released at their strength, softened linearly to zero at
#   twice the fracture energy over the strength, the work equal to the
#   fracture energy times the area and in the energy balance (1 %);
# - the same deck in SI and in mm-tonne-s: equal force and work histories;
# - function and bolt criteria; the info block of the definitions;
# - dumped and continued with "d=", and at 1 and 4 threads: bitwise equal.
set(_tie_failure ${KESTROM_DECKS}/tie_failure)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_tie_failure_python ${Python3_EXECUTABLE})
else()
  set(_tie_failure_python python3)
endif()

foreach(case force_release cohesive_opening cohesive_bilinear function_release bolt_flat
             tie_force info_block continued)
  add_test(NAME deck.tie_failure.${case}
           COMMAND ${_tie_failure_python} ${_tie_failure}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.tie_failure.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
