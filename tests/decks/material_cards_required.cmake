# Material commands cut short, and values written past a card's last field,
# through the real executable: every material type whose stress update is
# built, each needed card left out in turn (cut short before it, or blank
# while later cards follow) stops with "No input has been defined" at its
# line, an optional card left out is accepted, and a ninth value behind any
# card of eight (after a comma or in columns 81 to 90) stops with "Invalid
# input format" at its line and field 9 (material_cards_required/run_cases.py).
set(_mcr ${KESTROM_DECKS}/material_cards_required)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_mcr_python ${Python3_EXECUTABLE})
else()
  set(_mcr_python python3)
endif()
foreach(_range "1 29" "30 49" "50 68")
  string(REPLACE " " ";" _bounds ${_range})
  list(GET _bounds 0 _first)
  list(GET _bounds 1 _last)
  add_test(NAME deck.material_cards_required_types_${_first}_to_${_last}
           COMMAND ${_mcr_python} ${_mcr}/run_cases.py $<TARGET_FILE:kestrom> ${_first} ${_last})
  set_tests_properties(deck.material_cards_required_types_${_first}_to_${_last} PROPERTIES
                       TIMEOUT 600 ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
