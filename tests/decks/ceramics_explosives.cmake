# Ceramics and explosives through the real executable, one hexl cube each,
# checked against closed forms by ceramics_explosives/run_case.py: the
# pressure polynomials under hydrostatic compression, first yield of the
# Johnson-Holmquist ceramic in uniaxial strain at the intact strength of the
# printed pressure, and its erosion with "erode" 1 when pulled apart; the
# ceramic of type 31 with failure type 1 and a bulking limit; a column of
# the initiation explosive with EOS_GRUNEISEN driven at one end, whose burn
# starts with the arrival of the pressure front and grows at its rate; a
# Lee-Tarver column driven at one end whose reaction front settles to the
# Chapman-Jouguet speed of its products; a Lee-Tarver cube whose unreacted
# explosive, compressed in uniaxial strain, and whose products, burnt at
# V = 0.95 and expanded hydrostatically to V = 3, stay on their JWL
# isentropes.
set(_cx ${KESTROM_DECKS}/ceramics_explosives)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cx_python ${Python3_EXECUTABLE})
else()
  set(_cx_python python3)
endif()

foreach(case jh_hydrostatic jh_uniaxial jh_erode ceramic_hydrostatic initiation_column
             lee_tarver_column lee_tarver_unreacted lee_tarver_products
             lee_tarver_viscous)
  add_test(NAME deck.ceramics_explosives.${case}
           COMMAND ${_cx_python} ${_cx}/run_case.py $<TARGET_FILE:kestrom> ${case} ${_cx}/${case}.k)
  set_tests_properties(deck.ceramics_explosives.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# Failed ceramic points split nodes: one element of each setting runs.
kestrom_deck(ceramics_jh_erode_2_splits_and_runs 0
  --copy ${_cx}/jh_erode_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=jh_erode_split.k)
kestrom_deck(ceramics_ceramic_default_failure_type_splits_and_runs 0
  --copy ${_cx}/ceramic_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=ceramic_split.k)
