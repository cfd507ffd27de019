# A block of one part per material family (forming, orthotropic, fabric,
# concrete, soil, rubber, foam) struck by an elastic impactor, its stresses
# on an emulated host device with the element stages on the GPU and with the
# nodal stages too: byte for byte the CPU run's histories at 1 and 4 threads
# with the CPU arithmetic (gpu_block/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gb_python ${Python3_EXECUTABLE})
else()
  set(_gb_python python3)
endif()
foreach(card elements nodal)
  add_test(NAME deck.gpu_block.${card}
           COMMAND ${_gb_python} ${KESTROM_DECKS}/gpu_block/run_case.py $<TARGET_FILE:kestrom>
                   ${card})
  set_tests_properties(deck.gpu_block.${card} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
