# The concrete 2021 and MM concrete decks with their stresses on the GPU
# (switch 2 of *GPU) on one emulated host device, through the runner of the
# ceramic decks (gpu_ceramics/run_case.py): with the CPU arithmetic every
# history equals the CPU run's byte for byte at 1 and 4 threads, and with the
# device's own the end momentum and the energy balance stay within 1 % of
# the CPU run's. The runner's last line, written only when all that holds,
# must say that the stresses were updated on the device.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gcc_python ${Python3_EXECUTABLE})
else()
  set(_gcc_python python3)
endif()
foreach(deck concrete/c21_compression concrete/c21_tension gpu_concrete/mm_compression)
  get_filename_component(case ${deck} NAME)
  add_test(NAME deck.gpu_concrete.${case}
           COMMAND ${_gcc_python} ${KESTROM_DECKS}/gpu_ceramics/run_case.py $<TARGET_FILE:kestrom>
                   ${KESTROM_DECKS}/${deck}.k)
  set_tests_properties(deck.gpu_concrete.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3"
                       PASS_REGULAR_EXPRESSION "${case}: stresses on the device; ")
endforeach()
