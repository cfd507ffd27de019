# Curve dampers: whole runs checked against the answers of physics by
# dampers/run_case.py, which writes each deck from its parameters.
# - a flat axial curve scaled by a velocity curve carries F0 v / v1 while
#   compressed at v and (1 - c) F0 on the way back;
# - a linear axial curve stores K d^2 / 2 and, with c = 0.5, dissipates
#   K dm^2 / 4 over a load and unload; dt.out reports 0.5 sqrt(m / K);
# - the title table, header and first rows of damper.out and the info block;
# - refused commands name their card and field;
# - with k != 0 the force falls to a curve value of 0 by at most k per unit
#   of compression in every cycle;
# - a run dumped and continued with d= ends bitwise equal to the whole run,
#   alike at 1 and 4 threads.
set(_dampers ${KESTROM_DECKS}/dampers)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_dampers_python ${Python3_EXECUTABLE})
else()
  set(_dampers_python python3)
endif()

foreach(case axial_rate energies file_layout refusals continued step_bound)
  add_test(NAME deck.dampers.${case}
           COMMAND ${_dampers_python} ${_dampers}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.dampers.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
