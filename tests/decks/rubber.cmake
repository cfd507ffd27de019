# Rubbers and laminates through the real executable, one hexl cube each,
# checked against closed forms by rubber/run_rubber_case.py: uniaxial tension
# and compression (sigma = 2 (l^2 - 1/l) W', the stored energy W V0 and the
# energy balance), simple shear to gamma = 1 (the reaction on the sheared
# face), hydrostatic compression (p = -K ln J) and, for YEOH, the
# Mie-Grueneisen equation of state and the erosion when the strain energy
# reaches psi_fail; the multilayer laminate with its layers along x and
# turned 30 degrees (sigma11 = E1 eps11 in uniaxial stress along the first
# layer axis) and eroded once its fibre strain passes eps_t.
set(_rubber ${KESTROM_DECKS}/rubber)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rubber_python ${Python3_EXECUTABLE})
else()
  set(_rubber_python python3)
endif()

foreach(case yeoh_tension yeoh_compression yeoh_shear yeoh_hydrostatic yeoh_eos yeoh_failure
             mooney_tension mooney_compression mooney_shear mooney_hydrostatic
             ml_uniaxial_0 ml_uniaxial_30 ml_erode)
  add_test(NAME deck.rubber.${case}
           COMMAND ${_rubber_python} ${_rubber}/run_rubber_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_rubber}/${case}.k)
  set_tests_properties(deck.rubber.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# A laminate without material directions cannot be stressed: the start-up
# stops the run.
kestrom_deck(rubber_laminate_without_directions_stops 1
  --copy ${_rubber}/ml_no_direction.k
  --expect "^ Error: No material directions defined for orthotropic material$"
  --reject "Termination at time"
  -- i=ml_no_direction.k)
# Failed laminate points that split nodes (erode 2): one element runs.
kestrom_deck(rubber_laminate_node_splitting_runs 0
  --copy ${_rubber}/ml_erode_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=ml_erode_split.k)
