# A block of the concrete, MMC and legacy hot-forming materials (two groups
# of the 2018 concrete among them) struck by an elastic impactor, its
# stresses on an emulated host device: with the CPU arithmetic the device run
# equals the CPU run at 1 and 4 threads, and the device run continued from
# its dump ends where the uninterrupted device run ends
# (gpu_concrete_block/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gcb_python ${Python3_EXECUTABLE})
else()
  set(_gcb_python python3)
endif()
foreach(case elements continued)
  add_test(NAME deck.gpu_concrete_block.${case}
           COMMAND ${_gcb_python} ${KESTROM_DECKS}/gpu_concrete_block/run_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.gpu_concrete_block.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3"
                       PASS_REGULAR_EXPRESSION "block of 7 concrete and forming materials \\(${case}\\): ")
endforeach()
