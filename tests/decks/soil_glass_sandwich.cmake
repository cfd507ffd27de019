# Modified Cam-clay soil and the Hybrix sandwich sheet on one hexl through the
# real executable, each run checked against a closed form by
# soil_glass_sandwich/run_case.py; the eps_gap refusals and the glass refusal.
set(_soil_glass_sandwich ${KESTROM_DECKS}/soil_glass_sandwich)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_soil_glass_sandwich_python ${Python3_EXECUTABLE})
else()
  set(_soil_glass_sandwich_python python3)
endif()

foreach(case mcc_hydrostatic mcc_undrained_shear hybrix_tension hybrix_compression hybrix_shear)
  add_test(NAME deck.soil_glass_sandwich.${case}
           COMMAND ${_soil_glass_sandwich_python} ${_soil_glass_sandwich}/run_case.py
                   $<TARGET_FILE:kestrom> ${case} ${_soil_glass_sandwich}/${case}.k)
  set_tests_properties(deck.soil_glass_sandwich.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# The gap strain -ln(1 - eps_gap) has no value at eps_gap >= 1 and would make
# the core stress jump at zero compression below 0: the card stops at the
# field.
foreach(gap 1.0 1.5 -0.1)
  kestrom_deck(hybrix_eps_gap_${gap}_is_invalid 1
    --copy ${KESTROM_DECKS}/bad_input_materials/cube.inc
    --put deck.k "*KEYWORD\\n*TIME\\n1.0e-5\\n*MAT_HYBRIX\\n1, 2700.0, 7.0e10, 0.3\\n1.0e9, ${gap}, 2.0\\n*PART\\n\"block\"\\n1, 1\\n*INCLUDE\\ncube.inc\\n*END\\n"
    --expect "^ Error in command \\*MAT_HYBRIX at line 6,2 in file deck\\.k$"
    --expect "^ Invalid number$"
    --reject "^ Termination at time"
    -- i=deck.k)
endforeach()

# Glass breaks by node splitting: one element of glass runs.
kestrom_deck(glass_splits_and_runs 0
  --copy ${KESTROM_DECKS}/bad_input_materials/cube.inc
  --put deck.k "*KEYWORD\\n*TIME\\n1.0e-5\\n*MAT_GLASS\\n1, 2500.0, 7.0e10, 0.22\\n0.0, 0.0, 5.0e7, 7.5e5, 1.0e-4, 16.0\\n*PART\\n\"pane\"\\n1, 1\\n*INCLUDE\\ncube.inc\\n*END\\n"
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=deck.k)
