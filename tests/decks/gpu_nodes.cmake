# The nodal stages on the GPU (switch 1 of *GPU) on an emulated host device:
# the Taylor bar with switch 1 and with switches 1 and 2, and a block on
# symmetry planes under prescribed motion and a delayed nodal load, equal the
# host run's histories (the single-precision work sum within 1e-6); the
# selectively scaled bar's device solve follows the host solve; BC_PERIODIC
# and the host-only mass scalings keep the host path; GPU_ADVANCED card 1
# places the module on its device; switches 3 and 5 run beside switch 1; boundary
# codes 1 to 7 with a speed cap, mass damping, directional added mass and a
# delayed load, an eroded cube whose nodes fly free, a run continued from
# the dump of a device run, and selective mass scaling from a start time
# (gpu_nodes/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gn_python ${Python3_EXECUTABLE})
else()
  set(_gn_python python3)
endif()
foreach(case taylor_nodal taylor_nodal_elements loads sms periodic_host host_options advanced_row
             remaining_refusals constraints erosion restart sms_start)
  add_test(NAME deck.gpu_nodes.${case}
           COMMAND ${_gn_python} ${KESTROM_DECKS}/gpu_nodes/run_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.gpu_nodes.${case} PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
# The same decks against the CPU runs byte for byte (the loads deck's external
# work, summed in single precision on the device, within 1e-6).
foreach(case taylor_nodal taylor_nodal_elements loads advanced_row constraints erosion)
  add_test(NAME deck.gpu_nodes.${case}_host_bits
           COMMAND ${_gn_python} ${KESTROM_DECKS}/gpu_nodes/run_case.py $<TARGET_FILE:kestrom>
                   ${case} host_bits)
  set_tests_properties(deck.gpu_nodes.${case}_host_bits PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
