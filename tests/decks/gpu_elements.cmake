# The element stages on the GPU (switch 2 of *GPU) on emulated host devices:
# the histories of the device run equal the host run's byte for byte, the
# laterally constrained bar carries rho c v, and the element slices of 2 and 4
# devices agree with one device; with the nodal stages on the device too and
# the CPU arithmetic the work sums equal the host's (gpu_elements/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ge_python ${Python3_EXECUTABLE})
else()
  set(_ge_python python3)
endif()
foreach(case elastic_bar part_erosion host_stresses stiffness_damping elastic_rate restored_state
             thermal_curve damage_readout eos_refused several_devices too_few_devices
             device_memory_short result_frames element_classes restart_dump elastic_damage
             part_damage_query host_deformation_gradients rubber_foam_models
             device_polymers material_pairs nodal_work)
  add_test(NAME deck.gpu_elements.${case}
           COMMAND ${_ge_python} ${KESTROM_DECKS}/gpu_elements/run_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.gpu_elements.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
