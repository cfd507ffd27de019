# Concrete models through the real executable, one hexl cube each, checked
# against closed forms by concrete/run_case.py: the 2021 concrete peaking at
# f_c in uniaxial compression and at f_t in uniaxial tension, and squeezed
# from all sides along K0, its hardening cap and K_L, with its failure-surface
# file; the Holmquist-Johnson-Cook concrete squeezed through its elastic,
# crushing and dense stages with an unloading, along a pressure curve whose
# root at pl sets the dense modulus at start-up, on its strength in uniaxial
# strain, and eroded when pulled apart with "erode" 1; first yield of the
# modified model on its compressive and tensile meridians.
set(_cc ${KESTROM_DECKS}/concrete)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cc_python ${Python3_EXECUTABLE})
else()
  set(_cc_python python3)
endif()

foreach(case c21_compression c21_tension c21_hydrostatic hjc_hydrostatic hjc_uniaxial_strain
             hjc_erode hjc_curve mhjc_compression mhjc_tension)
  add_test(NAME deck.concrete.${case}
           COMMAND ${_cc_python} ${_cc}/run_case.py $<TARGET_FILE:kestrom> ${case} ${_cc}/${case}.k)
  set_tests_properties(deck.concrete.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# Node splitting (concrete 2021 "split" 1, HJC "erode" 2): one element of
# each runs, HJC also with a cohesive law (its field 26, "lcid").
kestrom_deck(concrete_2021_split_runs 0
  --copy ${_cc}/c21_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=c21_split.k)
kestrom_deck(concrete_hjc_erode_2_runs 0
  --copy ${_cc}/hjc_erode_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=hjc_erode_split.k)
kestrom_deck(concrete_hjc_erode_2_with_a_cohesive_energy_runs 0
  --copy ${_cc}/hjc_erode_split_cohesive.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=hjc_erode_split_cohesive.k)
# An initial bulk modulus pc/uc above K1 stops the start-up (message 250).
kestrom_deck(concrete_hjc_k0_above_k1_stops 1
  --copy ${_cc}/hjc_k0_above_k1.k
  --grep kestrom.err "^#E#MAT_HJC_CONCRETE#hjc_k0_above_k1\\.k# +21#K0 must not be larger than K1#$"
  -- i=hjc_k0_above_k1.k)
