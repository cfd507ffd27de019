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

# Node splitting is not built: a foam damage property of failure type 2 is
# refused by the property's name.
kestrom_deck(foam_damage_node_splitting_is_refused 2
  --copy ${_ff}/foam_node_splitting.k
  --expect "^ Error in command \\*PROP_DAMAGE_STRAIN at line 9 in file foam_node_splitting\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=foam_node_splitting.k)
