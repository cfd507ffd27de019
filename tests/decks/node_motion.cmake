# ---- Node-motion export ------------------------------------------------------------------
# A run records node motions and exports them as node_bc_motion.k; a second
# run that includes the file reproduces the recorded displacement.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_node_motion_python ${Python3_EXECUTABLE})
else()
  set(_node_motion_python python3)
endif()
add_test(NAME deck.node_motion.record_and_replay
         COMMAND ${_node_motion_python} ${KESTROM_DECKS}/node_motion/run_node_motion_case.py
                 $<TARGET_FILE:kestrom> ${KESTROM_DECKS}/node_motion)
set_tests_properties(deck.node_motion.record_and_replay PROPERTIES TIMEOUT 120
                     ENVIRONMENT "OMP_WAIT_POLICY=passive")
