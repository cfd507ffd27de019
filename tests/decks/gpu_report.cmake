# gpu.info of the coarse Taylor bar example on one and three emulated host
# devices against golden files written by hand (also the bar on a block
# through a contact searched on the device), "--list-gpu" with three
# devices, and the faults injected through the host device's environment: a
# launch fault in cycle 10 (also on the contact deck), an allocation fault in
# the set-up and a device memory below the need (gpu_report/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gr_python ${Python3_EXECUTABLE})
else()
  set(_gr_python python3)
endif()
foreach(case one_device three_devices list_gpu_three launch_fault_cycle10
             allocation_fault_setup memory_below_need contact_one_device
             contact_launch_fault_cycle10)
  add_test(NAME deck.gpu_report.${case}
           COMMAND ${_gr_python} ${KESTROM_DECKS}/gpu_report/run_case.py $<TARGET_FILE:kestrom>
                   ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py ${case})
  set_tests_properties(deck.gpu_report.${case} PROPERTIES TIMEOUT 600 PROCESSORS 2)
endforeach()
