# Modified Cam-clay soil and the Hybrix sandwich sheet on one hexl through the
# real executable, each run checked against a closed form by
# soil_glass_sandwich/run_case.py.
set(_soil_glass_sandwich ${KESTROM_DECKS}/soil_glass_sandwich)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_soil_glass_sandwich_python ${Python3_EXECUTABLE})
else()
  set(_soil_glass_sandwich_python python3)
endif()

foreach(case mcc_hydrostatic mcc_undrained_shear)
  add_test(NAME deck.soil_glass_sandwich.${case}
           COMMAND ${_soil_glass_sandwich_python} ${_soil_glass_sandwich}/run_case.py
                   $<TARGET_FILE:kestrom> ${case} ${_soil_glass_sandwich}/${case}.k)
  set_tests_properties(deck.soil_glass_sandwich.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
