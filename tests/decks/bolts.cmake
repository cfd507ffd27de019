# Pre-stressed bolts and bolt failure: whole runs checked against statics by
# bolts/run_case.py, which writes each deck from its parameters.
# - preload: a bolt with head and nut clamps two plates through contact; the
#   pre-stress ramped, held and damped: the shank's section force, the
#   plate-to-plate contact force and the watched bolt's normal force equal
#   s0 A_bolt;
# - sheared: plates sliding apart shear the bolt, which erodes (code 10) once
#   its shear force reaches the limit and then reports no forces;
# - continued: the preloaded joint with a spot weld between the plates,
#   dumped and continued with "d=", and at 1 and 4 threads: bitwise equal.
set(_bolts ${KESTROM_DECKS}/bolts)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_bolts_python ${Python3_EXECUTABLE})
else()
  set(_bolts_python python3)
endif()

foreach(case preload sheared continued)
  add_test(NAME deck.bolts.${case}
           COMMAND ${_bolts_python} ${_bolts}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.bolts.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
