# The built-in benchmark decks of "bm=" (benchmarks/run_case.py): the option
# errors and the list, every deck read by a check run with and without GPU
# acceleration, and two runs started at once in one folder; under the long
# label each deck runs to its end time.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_bm_python ${Python3_EXECUTABLE})
else()
  set(_bm_python python3)
endif()
foreach(case options check together)
  add_test(NAME deck.benchmarks.${case}
           COMMAND ${_bm_python} ${KESTROM_DECKS}/benchmarks/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.benchmarks.${case} PROPERTIES TIMEOUT 900 ENVIRONMENT "OMP_NUM_THREADS=2")
endforeach()
foreach(test 1 2 3 4 5 6 7 8)
  add_test(NAME deck.benchmarks.full_${test}_long
           COMMAND ${_bm_python} ${KESTROM_DECKS}/benchmarks/run_case.py $<TARGET_FILE:kestrom> full ${test})
  set_tests_properties(deck.benchmarks.full_${test}_long PROPERTIES TIMEOUT 14400 LABELS "long")
endforeach()
