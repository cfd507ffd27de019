# Rubbers and laminates through the real executable, one hexl cube each,
# checked against closed forms by rubber/run_rubber_case.py: uniaxial tension
# and compression (sigma = 2 (l^2 - 1/l) W'), simple shear to gamma = 1 (the
# reaction on the sheared face), hydrostatic compression (p = -K ln J) and,
# for YEOH, the Mie-Grueneisen equation of state.
set(_rubber ${KESTROM_DECKS}/rubber)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rubber_python ${Python3_EXECUTABLE})
else()
  set(_rubber_python python3)
endif()

foreach(case yeoh_tension yeoh_compression yeoh_shear yeoh_hydrostatic yeoh_eos
             mooney_tension mooney_compression mooney_shear mooney_hydrostatic)
  add_test(NAME deck.rubber.${case}
           COMMAND ${_rubber_python} ${_rubber}/run_rubber_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_rubber}/${case}.k)
  set_tests_properties(deck.rubber.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
