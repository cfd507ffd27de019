# The 2018 concrete and the legacy hot forming material on an emulated host
# device (*GPU elements): each one-element deck of the concrete_rock and
# hot_forming closed-form tests equals the CPU run byte for byte, with the
# device's arithmetic and with the CPU arithmetic
# (gpu_concrete_forming/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gcf_python ${Python3_EXECUTABLE})
else()
  set(_gcf_python python3)
endif()
foreach(case c2018_compression c2018_tension c2018_shear c2018_hydrostatic
             c2018_hydrostatic_tension legacy_tension legacy_compression legacy_shear
             legacy_hydrostatic legacy_eos_hydrostatic)
  add_test(NAME deck.gpu_concrete_forming.${case}
           COMMAND ${_gcf_python} ${KESTROM_DECKS}/gpu_concrete_forming/run_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.gpu_concrete_forming.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=2")
endforeach()
