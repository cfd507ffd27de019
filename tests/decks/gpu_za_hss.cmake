# Zerilli-Armstrong, HSS and field Johnson-Cook stresses on an emulated host
# device (*GPU elements, and with the nodal stages): a plastic impact of a
# short bar per model equals the CPU run byte for byte with the CPU
# arithmetic, and stays within 1 % of its end momentum and energy balance
# with the device's variant; a Zerilli-Armstrong bar under a Mie-Grueneisen
# state driven only after a delay does so too, and its device dumps continue
# as the uninterrupted run (gpu_za_hss/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gz_python ${Python3_EXECUTABLE})
else()
  set(_gz_python python3)
endif()
foreach(case za_impact hss_impact hss_hosford_impact jc_field_impact za_eos_delayed)
  add_test(NAME deck.gpu_za_hss.${case}
           COMMAND ${_gz_python} ${KESTROM_DECKS}/gpu_za_hss/run_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.gpu_za_hss.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
