# One hexahedron of each material family whose face is driven through the
# opposite face (erosion/run_inversion_case.py): the element erodes once,
# with its reason, at its last sound state, its energies finite and no
# larger than the work done on it, and nothing changes after the erosion.
set(_erosion ${KESTROM_DECKS}/erosion)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_erosion_python ${Python3_EXECUTABLE})
else()
  set(_erosion_python python3)
endif()

foreach(case elastic metal fluid mooney_rivlin yeoh function_hyper tissue concrete bb
             bergstrom_boyce function_exponential_pulled elastic_device function_hyper_device)
  add_test(NAME deck.erosion.inverted_${case}
           COMMAND ${_erosion_python} ${_erosion}/run_inversion_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.erosion.inverted_${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# One cube in uniaxial strain against the part's volumetric erosion strain
# (erosion/run_volumetric_case.py): a negative limit bounds the compression,
# a positive one |strain|; the erosion comes when the strain reaches it.
foreach(case negative_limit_squeezed negative_limit_pulled positive_limit_pulled)
  add_test(NAME deck.erosion.volumetric_${case}
           COMMAND ${_erosion_python} ${_erosion}/run_volumetric_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.erosion.volumetric_${case} PROPERTIES TIMEOUT 120
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# A block of several parts of one class, each with its own material, some
# eroding during the run (erosion/check_mixed_block_threads.py): every file
# the run writes is the same at 1, 3 and 4 threads.
foreach(case batched criterion crushed)
  add_test(NAME deck.erosion.mixed_block_threads_${case}
           COMMAND ${_erosion_python} ${_erosion}/check_mixed_block_threads.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.erosion.mixed_block_threads_${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
