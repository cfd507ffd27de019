# Johnson-Cook stresses on an emulated host device: the coarse Taylor bar with
# the element stages on the device and with the nodal stages too equals the
# CPU run byte for byte with either arithmetic and ends in the Taylor test's
# bands; the coarse plate perforation (a Johnson-Cook plate with damage and
# erosion) equals the CPU run with the CPU arithmetic and stays within 1 % of
# its end momentum and energy balance with the device's variant
# (gpu_jc/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gjc_python ${Python3_EXECUTABLE})
else()
  set(_gjc_python python3)
endif()
foreach(case taylor_elements taylor_nodal plate_perforation)
  add_test(NAME deck.gpu_jc.${case}
           COMMAND ${_gjc_python} ${KESTROM_DECKS}/gpu_jc/run_case.py $<TARGET_FILE:kestrom>
                   ${case} ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(deck.gpu_jc.${case} PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
