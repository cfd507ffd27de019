# Decks a new user writes from docs/keywords.md alone (a spot-welded joint, a
# particle charge, a heated block) and coarse copies of the rebar and
# cracking examples, checked by user_decks/check_user_decks.py against
# physics and read back through scripts/zek.py: the weld (1055), particle
# (1050-1052), bar (1029-1031) and fragment (1053) records and the structure
# of a model that splits nodes.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ud_python ${Python3_EXECUTABLE})
else()
  set(_ud_python python3)
endif()
foreach(_ud_case spot_weld_joint heated_block particle_charge rebar cracks)
  add_test(NAME deck.user_decks.${_ud_case}
           COMMAND ${_ud_python} ${KESTROM_DECKS}/user_decks/check_user_decks.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR} ${_ud_case})
  set_tests_properties(deck.user_decks.${_ud_case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
