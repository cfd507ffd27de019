# "--list-gpu" on 0, 1, 2 and 6 emulated devices, compared line by line with
# the device list written out by hand, and with a failing memory query
# (list_gpu/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_lg_python ${Python3_EXECUTABLE})
else()
  set(_lg_python python3)
endif()
foreach(devices 0 1 2 6 memory_fault)
  add_test(NAME deck.list_gpu.devices_${devices}
           COMMAND ${_lg_python} ${KESTROM_DECKS}/list_gpu/run_case.py $<TARGET_FILE:kestrom>
                   ${devices})
  set_tests_properties(deck.list_gpu.devices_${devices} PROPERTIES TIMEOUT 60
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
