# Powder grains burning inside the gas grid (cfd/run_powder_case.py): a
# closed bomb ignited by command (recession, mass and energy into the gas,
# "slowburn.out", 1 and 8 threads byte for byte), ignition by hot gas, 27
# grains at 1 and 8 threads byte for byte and
# message 301 for a powder material without elements.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cfd_powder_python ${Python3_EXECUTABLE})
else()
  set(_cfd_powder_python python3)
endif()
foreach(case closed_bomb hot_gas many_grains no_grain)
  add_test(NAME deck.cfd_powder.${case}
           COMMAND ${_cfd_powder_python} ${KESTROM_DECKS}/cfd/run_powder_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.cfd_powder.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=2")
endforeach()
