# The device's SMS solve (switch 1 of *GPU) on an emulated host device where
# 200 iterations are too few: the run goes on with the last iterate, says so
# on the screen as the host run does, and keeps its energy balance
# (gpu_sms/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gs_python ${Python3_EXECUTABLE})
else()
  set(_gs_python python3)
endif()
foreach(case slow_convergence)
  add_test(NAME deck.gpu_sms.${case}
           COMMAND ${_gs_python} ${KESTROM_DECKS}/gpu_sms/run_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.gpu_sms.${case} PROPERTIES TIMEOUT 900 ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
