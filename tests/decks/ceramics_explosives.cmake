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

# Failed ceramic points that would split nodes need the crack subsystem: the
# material command is refused by name, saying which settings run.
kestrom_deck(ceramics_jh_erode_2_is_refused 2
  --copy ${_cx}/jh_erode_split.k
  --expect "^ Error in command \\*MAT_JH_CERAMIC at line 21 in file jh_erode_split\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  --expect "^ Erode 2 and above split nodes, not built yet: MAT_JH_CERAMIC runs with erode 0 or 1$"
  --grep kestrom.info "^ Erode 2 and above split nodes, not built yet:"
  -- i=jh_erode_split.k)
kestrom_deck(ceramics_ceramic_default_failure_type_is_refused 2
  --copy ${_cx}/ceramic_split.k
  --expect "^ Error in command \\*MAT_CERAMIC at line 21 in file ceramic_split\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  --expect "^ Failure types 0 \\(read as 3\\) and 2 to 4 split nodes, not built yet: MAT_CERAMIC runs with failure type 1 \\(element erosion\\)$"
  -- i=ceramic_split.k)
