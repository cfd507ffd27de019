# State read back from the deck on the real executable: binary state files of
# a state deck included from another folder (velocities and point energies
# at t = 0), faulty and unused files, and INITIAL_STATE records.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rs_python ${Python3_EXECUTABLE})
else()
  set(_rs_python python3)
endif()
foreach(case from_another_folder unknown_block unused_file initial_state refused_files
                initial_state_refused)
  add_test(NAME deck.restart_states_${case}
           COMMAND ${_rs_python} ${KESTROM_DECKS}/restart_states/check_state_files.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.restart_states_${case} PROPERTIES TIMEOUT 180)
endforeach()
# The Taylor bar continued from the state deck of its first dump, in another
# folder, against the uninterrupted run.
add_test(NAME deck.restart_states_taylor_continued
         COMMAND ${_rs_python} ${KESTROM_DECKS}/restart_states/check_taylor_continuation.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py)
set_tests_properties(deck.restart_states_taylor_continued PROPERTIES TIMEOUT 900)
