# Spring connectors: whole runs checked against the answers of physics by
# springs/run_case.py, which writes each deck from its parameters.
# - a block on a spring from a held node swings with the period
#   2 pi sqrt((M + m/2)/k), keeps its elastic plus kinetic energy, and dt.out
#   reports the spring step sqrt((m/2)/k); with damping its swings fall by
#   exp(-2 pi z'/sqrt(1 - z'^2)) per period;
# - a pure damper given by a function carries c v;
# - a spring fails in the first cycle whose tension passes its limit;
# - a damped stiffness function keeps the energy balance.
set(_springs ${KESTROM_DECKS}/springs)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_springs_python ${Python3_EXECUTABLE})
else()
  set(_springs_python python3)
endif()

foreach(case spring_mass spring_mass_damped failure damper_function refusals continued
             function_energy)
  add_test(NAME deck.springs.${case}
           COMMAND ${_springs_python} ${_springs}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.springs.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
