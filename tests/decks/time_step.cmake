# Stable time step of a steel cube through the real executable: the "dt.out"
# rows and the smallest-step list of the info file. The eight equal elements
# differ only by rounding, so any of them may be reported as the smallest.
set(_ts ${KESTROM_DECKS}/time_step)

kestrom_deck(time_step_steel_cube 0
  --copy ${_ts}/steel_cube.k
  --file dt.out
  --grep dt.out "^  0\\.0000000E\\+00  1\\.43976[0-9]{2}E-06  1\\.5997[34][0-9]{2}E-06( +0\\.0000000E\\+00){9} +[1-8] +1 "
  --grep dt.out "^  1\\.43976[0-9]{2}E-06  1\\.43976[0-9]{2}E-06  1\\.5997[34][0-9]{2}E-06( +0\\.0000000E\\+00){9} +[1-8] +2 "
  --grep kestrom.info "^\\[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS \\]$"
  --grep kestrom.info "^  [1-8]             0\\.1600E-05    $"
  --grep kestrom.info "^\\[ SIMULATION OUTPUT \\]$"
  -- i=steel_cube.k)
kestrom_deck(time_step_rubbery_cube 0
  --copy ${_ts}/rubbery_cube.k
  --grep dt.out "^  0\\.0000000E\\+00  2\\.874[0-9]{4}E-07  3\\.193[0-9]{4}E-07"
  -- i=rubbery_cube.k)

# A hexahedron whose critical step collapses (time_step/run_step_case.py):
# a tissue compressed towards J = 0 and one with its exponential fibres
# stretched to 10, held at 0.9 of the minimum step of *TIME by element mass
# scaling; the same stretch without the minimum step, and a function
# hyperelastic cube crushed towards J = 0 whose step falls below 1e-6 of the
# first cycle's and stops the run. Every case writes the attention line of
# the dropping step.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ts_python ${Python3_EXECUTABLE})
else()
  set(_ts_python python3)
endif()
foreach(case tissue_compressed_held tissue_stretched_held tissue_stretched hyper_crushed)
  add_test(NAME deck.time_step.collapse_${case}
           COMMAND ${_ts_python} ${_ts}/run_step_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.time_step.collapse_${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
