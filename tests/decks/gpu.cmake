# The example decks with the element stages and the time integration on
# emulated host devices against the CPU path (gpu/check_examples.py): one
# device with the CPU arithmetic byte-identical, with its own arithmetic the
# Taylor bar byte-identical and the perforation within its tolerances, three
# devices against one, every device run the same at 1 and 4 threads, the
# Taylor bands; and each one-device example dumped at half time and
# continued with "d=" on the device, ending bitwise where the whole run ends.
# CI runs the coarse copies the example tests use; the examples' own meshes
# carry the label "long" (ctest --preset long).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gx_python ${Python3_EXECUTABLE})
else()
  set(_gx_python python3)
endif()
set(_gx_taylor_coarse 3 2 36)
set(_gx_perforation_coarse 400 12 3 free)
foreach(_gx_example taylor perforation)
  foreach(_gx_kind cpu_arithmetic own three)
    set(_gx_case ${_gx_example}_${_gx_kind})
    add_test(NAME deck.gpu_examples.${_gx_case}
             COMMAND ${_gx_python} ${KESTROM_DECKS}/gpu/check_examples.py $<TARGET_FILE:kestrom>
                     ${PROJECT_SOURCE_DIR}/examples ${_gx_case} ${_gx_${_gx_example}_coarse})
    add_test(NAME deck.gpu_examples.${_gx_case}_full
             COMMAND ${_gx_python} ${KESTROM_DECKS}/gpu/check_examples.py $<TARGET_FILE:kestrom>
                     ${PROJECT_SOURCE_DIR}/examples ${_gx_case})
    if(KESTROM_SANITIZE)
      set_tests_properties(deck.gpu_examples.${_gx_case} PROPERTIES TIMEOUT 3600 PROCESSORS 2)
    else()
      set_tests_properties(deck.gpu_examples.${_gx_case} PROPERTIES TIMEOUT 900 PROCESSORS 2)
    endif()
    set_tests_properties(deck.gpu_examples.${_gx_case}_full PROPERTIES TIMEOUT 7200 PROCESSORS 4
                         LABELS "long")
  endforeach()
endforeach()
# Each example on one device continued on the device from its half-time dump.
foreach(_gx_example taylor perforation)
  add_test(NAME deck.gpu_examples.${_gx_example}_restart
           COMMAND ${_gx_python} ${KESTROM_DECKS}/gpu/check_examples.py $<TARGET_FILE:kestrom>
                   ${PROJECT_SOURCE_DIR}/examples ${_gx_example}_restart ${_gx_${_gx_example}_coarse})
  set_tests_properties(deck.gpu_examples.${_gx_example}_restart PROPERTIES TIMEOUT 900 PROCESSORS 2)
endforeach()
