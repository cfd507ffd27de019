# Trim lines through the real executable: a deck with "TRIM" is read, checked,
# echoed and run (a line on linear hexahedra without a seed cuts nothing); a
# bad line stops with its numbered message first; a spinning plate of cubic
# hexahedra cut during the run, one with prisms in its cut half, and a plate
# cut while it slides on a base through a contact (trim/run_trim_case.py).
set(_trim_box "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_BOX\\n1, 1, 4, 4, 1, 0\\n-1, -1, 0, 1, 1, 0.5\\n")
kestrom_deck(trim_lines_run_to_the_end 0
  --put deck.k "${_trim_box}*TRIM\\n6, 1, 0, 1e-7, 0, 0, 1\\n-2, 0.1, 0\\n2, 0.1, 0\\n*END\\n"
  --expect "^ Termination at time"
  --reject "not available in this version"
  --grep kestrom.info "^\\[ TRIM LINES \\]$"
  --grep kestrom.info "^ +2\\.0000 +0\\.1000 +0\\.0000$"
  -- i=deck.k)
kestrom_deck(trim_lines_stops_on_a_missing_part 1
  --put deck.k "${_trim_box}*TRIM\\n6, 9, 0, 1e-7, 0, 0, 1\\n-2, 0.1, 0\\n2, 0.1, 0\\n*END\\n"
  --expect "^ Error in command \\*TRIM at line [0-9]+,2 in file deck\\.k$"
  --expect "^ Invalid part ID \\(9\\)$"
  -- i=deck.k)

find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_trim_python ${Python3_EXECUTABLE})
else()
  set(_trim_python python3)
endif()
foreach(case energy threads restart gpu prism_threads prism_gpu contact layers)
  add_test(NAME deck.trim_lines_plate_${case}
           COMMAND ${_trim_python} ${KESTROM_DECKS}/trim/run_trim_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.trim_lines_plate_${case} PROPERTIES TIMEOUT 180)
endforeach()
