# Bad input of the heat, crack, activation, petrify and refinement commands:
# a table of cards that would run with a wrong or silently dropped meaning,
# each refused at its line and field with the numbered message
# (bad_input_subsystems/run_table.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_bis_python ${Python3_EXECUTABLE})
else()
  set(_bis_python python3)
endif()
add_test(NAME deck.bad_input_subsystems_refused_at_their_fields
         COMMAND ${_bis_python} ${KESTROM_DECKS}/bad_input_subsystems/run_table.py
                 $<TARGET_FILE:kestrom>)
set_tests_properties(deck.bad_input_subsystems_refused_at_their_fields PROPERTIES TIMEOUT 300)
