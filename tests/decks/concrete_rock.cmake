# Concrete and rock materials on one hexl through the real executable, each
# run checked against a closed form by concrete_rock/run_case.py; the records
# that leave their fracture to node splitting are refused by name.
set(_concrete_rock ${KESTROM_DECKS}/concrete_rock)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_concrete_rock_python ${Python3_EXECUTABLE})
else()
  set(_concrete_rock_python python3)
endif()

foreach(material c2018 mmc_ost mm)
  set(_paths compression tension shear hydrostatic)
  if(material STREQUAL "c2018")
    list(APPEND _paths hydrostatic_tension)
  endif()
  foreach(path ${_paths})
    set(case ${material}_${path})
    add_test(NAME deck.concrete_rock.${case}
             COMMAND ${_concrete_rock_python} ${_concrete_rock}/run_case.py
                     $<TARGET_FILE:kestrom> ${case} ${_concrete_rock}/${case}.k)
    set_tests_properties(deck.concrete_rock.${case} PROPERTIES TIMEOUT 180
                         ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
  endforeach()
endforeach()

# Node splitting: CONCRETE_2017 always, CONCRETE_2018 without its tension
# mode, MMC_OST with nsplit 1 or more and MM_CONCRETE with any nsplit; one
# element of each runs.
set(_c2017 "*MAT_CONCRETE_2017\\n1, 2400.0, 12.0e9\\n15.0e9, 30.0e9, 40.0e6, 400.0e6, 0.05, 2, 3.0e6, 40.0e6\\n")
set(_c2018 "*MAT_CONCRETE_2018\\n1, 2400.0, 12.0e9\\n15.0e9, 30.0e9, 40.0e6, 400.0e6, 0.05, 2, 3.0e6, 40.0e6\\n0.0, 1.0, 0.001, 0.05\\n0.0, 1.0, 0.0, 0.0, 0.0\\n")
set(_mmc_ost "*MAT_MMC_OST\\n1, 2400.0, 12.0e9\\n40.0e6, 100.0e6, 50.0e6, 0.0, 0.8, 0.0, 0.01, 1.0\\n15.0e9, 0, 0, 0, 0, 0.005, 0, 1.0\\n0, 0, 0, 1\\n")
set(_mm1 "*MAT_MM_CONCRETE\\n1, 2400.0, 12.0e9\\n15.0e9, 30.0e9, 7, 3.0e6, 40.0e6\\n1.0\\n\\n0, 0, 0, 1\\n*CURVE\\n7\\n0.0, 40.0e6\\n0.05, 400.0e6\\n")
string(REPLACE "0, 0, 0, 1\\n*CURVE" "0, 0, 0, 2\\n*CURVE" _mm2 "${_mm1}")
foreach(name c2017 c2018 mmc_ost mm1 mm2)
  kestrom_deck(concrete_${name}_with_node_splitting_runs 0
    --copy ${KESTROM_DECKS}/bad_input_materials/cube.inc
    --put deck.k "*KEYWORD\\n*TIME\\n1.0e-5\\n${_${name}}*PART\\n\"block\"\\n1, 1\\n*INCLUDE\\ncube.inc\\n*END\\n"
    --expect "^ Termination at time"
    --reject "not available in this version"
    -- i=deck.k)
endforeach()
