# Foams, fabrics and cables on one hexahedron through the real executable,
# each run checked against a closed form by foams_fabrics/run_case.py.
set(_ff ${KESTROM_DECKS}/foams_fabrics)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ff_python ${Python3_EXECUTABLE})
else()
  set(_ff_python python3)
endif()

foreach(case foam_uniaxial foam_shear foam_hydrostatic foam_damage cable_uniaxial cable_shear
             cable_hydrostatic fabric_iso_shear fabric_iso_hydrostatic fabric_iso_uniaxial
             viscous_foam_uniaxial viscous_foam_hydrostatic viscous_foam_shear fabric_pull
             fabric_hydrostatic fabric_shear)
  add_test(NAME deck.foams_fabrics.${case}
           COMMAND ${_ff_python} ${_ff}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.foams_fabrics.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# A foam damage property of failure type 2 splits nodes: one element runs.
kestrom_deck(foam_damage_node_splitting_runs 0
  --copy ${_ff}/foam_node_splitting.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=foam_node_splitting.k)
