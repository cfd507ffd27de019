# Springback through the real executable: a bar pulled up to the termination
# time and released settles in the damped phase that follows and the run ends
# by itself (springback/run_springback_case.py); a card that can never
# converge stops the build with its numbered message.
set(_sb_block "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_BOX\\n1, 1, 2, 1, 1, 0\\n0, 0, 0, 0.02, 0.01, 0.01\\n")
# A damping factor is the share of the velocity kept: above 1 the phase
# pumps energy in and never settles, below 0 it is no factor.
foreach(_case "bad_tolerance|0.0, 1e-7|1|Value must be larger than 0"
              "bad_interval|1e-3, -1e-7|2|Value must be larger than 0"
              "damping_factor_above_one|1e-3, 1e-7, 1.5|3|Invalid value"
              "damping_factor_negative|1e-3, 1e-7, -0.5|3|Invalid value")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _name)
  list(GET _case 1 _card)
  list(GET _case 2 _field)
  list(GET _case 3 _text)
  kestrom_deck(springback_stops_on_a_${_name} 1
    --put deck.k "${_sb_block}*SPRINGBACK\\n${_card}\\n*END\\n"
    --expect "^ Error in command \\*SPRINGBACK at line 14,${_field} in file deck\\.k$"
    --expect "^ ${_text}$"
    -- i=deck.k)
endforeach()
kestrom_deck(springback_takes_a_damping_factor_of_one 0
  --put deck.k "${_sb_block}*SPRINGBACK\\n1e-3, 1e-7, 1.0\\n*END\\n"
  -- i=deck.k)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_sb_python ${Python3_EXECUTABLE})
else()
  set(_sb_python python3)
endif()
foreach(case settle rest threads restart)
  add_test(NAME deck.springback_${case}
           COMMAND ${_sb_python} ${KESTROM_DECKS}/springback/run_springback_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.springback_${case} PROPERTIES TIMEOUT 180)
endforeach()
