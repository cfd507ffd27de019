# Steels for forming and crash through the real executable: one hexl cube
# under prescribed motion and symmetry planes, each run checked against a
# closed form by steels/run_steel_case.py:
# - HSS with power-law hardening in uniaxial tension and compression
#   (sigma = A + B eps_p^n, internal energy = elastic energy + plastic work),
#   simple shear (the curve / sqrt(3)) and hydrostatic compression
#   (p = -K tr(eps));
# - FORMING with a tabulated hardening curve on the same four paths.
set(_steels ${KESTROM_DECKS}/steels)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_steels_python ${Python3_EXECUTABLE})
else()
  set(_steels_python python3)
endif()

foreach(case hss_tension hss_compression hss_shear hss_hydrostatic forming_tension
             forming_compression forming_shear forming_hydrostatic)
  add_test(NAME deck.steels.${case}
           COMMAND ${_steels_python} ${_steels}/run_steel_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_steels}/${case}.k)
  set_tests_properties(deck.steels.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
