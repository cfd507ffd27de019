# The GPU driver of the executable on emulated host devices: gpu.info against
# golden files written by hand, refusals of settings without a GPU module,
# planning failures and a CUDA fault injected into the planning
# (gpu_driver/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gd_python ${Python3_EXECUTABLE})
else()
  set(_gd_python python3)
endif()
# The stand-in of the management library, when the unit tests build it.
set(_gd_nvml "")
if(TARGET fake_nvml)
  set(_gd_nvml $<TARGET_FILE:fake_nvml>)
endif()
foreach(case one_device two_devices three_devices_named four_devices_debug8
             two_devices_debug1024 five_devices_nvml_debug8 no_gpu check_run_m0 check_run_m4
             accepted_switch_5 accepted_switch_3 accepted_advanced_card_3
             accepted_switch_4 accepted_advanced_card_4
             invalid_negative_switch invalid_last_gpu_command invalid_advanced_count
             invalid_advanced_id advanced_seven_cards advanced_twice
             planning_no_device planning_old_capability planning_no_free_memory
             planning_missing_device fault_in_planning driver_switches)
  add_test(NAME deck.gpu_driver.${case}
           COMMAND ${_gd_python} ${KESTROM_DECKS}/gpu_driver/run_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_gd_nvml})
  set_tests_properties(deck.gpu_driver.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
