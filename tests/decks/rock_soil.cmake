# Hoek-Brown rock, granular cap, granular soil and MMC on one hexl through the
# real executable, each run checked against a closed form by
# rock_soil/run_case.py; the MMC cards that stop: a linear strength of
# infinite slope or of none, and node splitting of failed points.
set(_rock_soil ${KESTROM_DECKS}/rock_soil)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rock_soil_python ${Python3_EXECUTABLE})
else()
  set(_rock_soil_python python3)
endif()

foreach(case hoek_brown_uniaxial hoek_brown_confined granular_cap_hydrostatic granular_cap_shear
             soil_hydrostatic soil_shear mmc_hydrostatic mmc_uniaxial_strain)
  add_test(NAME deck.rock_soil.${case}
           COMMAND ${_rock_soil_python} ${_rock_soil}/run_case.py $<TARGET_FILE:kestrom> ${case}
                   ${_rock_soil}/${case}.k)
  set_tests_properties(deck.rock_soil.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# pressure_x = sig_c/3 would give the linear strength an infinite slope and
# every point a strength that is not a number: the card stops at the field.
kestrom_deck(mmc_pressure_x_at_a_third_of_sig_c_is_invalid 1
  --copy ${KESTROM_DECKS}/bad_input_materials/cube.inc
  --put deck.k "*KEYWORD\\n*TIME\\n1.0e-5\\n*MAT_MMC\\n1, 2500.0, 3.0e9, 0.0, 0, 0, 0\\n6.0e7, 1.5e8, 2.0e7, 0.0, 1.0, 0.1, 0.0, 0.0\\n2.0e9, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\\n*PART\\n\"block\"\\n1, 1\\n*INCLUDE\\ncube.inc\\n*END\\n"
  --expect "^ Error in command \\*MAT_MMC at line 6,3 in file deck\\.k$"
  --expect "^ Invalid value$"
  --grep kestrom.err "^#E#MAT_MMC#deck\\.k#6,3#Invalid value#$"
  --reject "^ Termination at time"
  -- i=deck.k)

# sig_x = sig_c gives the linear strength no slope, and the tension cut-off
# -c'/a no value: the card stops at sig_x.
kestrom_deck(mmc_sig_x_equal_to_sig_c_is_invalid 1
  --copy ${KESTROM_DECKS}/bad_input_materials/cube.inc
  --put deck.k "*KEYWORD\\n*TIME\\n1.0e-5\\n*MAT_MMC\\n1, 2500.0, 3.0e9, 0.0, 0, 0, 0\\n6.0e7, 6.0e7, 1.0e8, 0.0, 1.0, 0.1, 0.0, 0.0\\n2.0e9, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\\n*PART\\n\"block\"\\n1, 1\\n*INCLUDE\\ncube.inc\\n*END\\n"
  --expect "^ Error in command \\*MAT_MMC at line 6,2 in file deck\\.k$"
  --expect "^ Invalid value$"
  --grep kestrom.err "^#E#MAT_MMC#deck\\.k#6,2#Invalid value#$"
  --reject "^ Termination at time"
  -- i=deck.k)

# Failure by node splitting: one element of such a card runs.
kestrom_deck(mmc_node_splitting_runs 0
  --copy ${KESTROM_DECKS}/bad_input_materials/cube.inc
  --put deck.k "*KEYWORD\\n*TIME\\n1.0e-5\\n*MAT_MMC\\n1, 2500.0, 3.0e9, 0.0, 0, 0, 0\\n5.0e7, 1.5e8, 1.0e8, 0.0, 1.0, 0.1, 0.0, 0.0\\n2.0e9, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\\n1.0\\n*PART\\n\"block\"\\n1, 1\\n*INCLUDE\\ncube.inc\\n*END\\n"
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=deck.k)
