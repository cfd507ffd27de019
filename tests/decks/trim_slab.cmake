# Slab cuts through the real executable, checked by trim_slab/run_case.py, and
# the input checks of "TRIM_SLAB": each bad field stops with its numbered
# message naming the command, the line (2 without a title, 3 with one) and
# exit code 1; a good command is echoed under "[ TRIM SLAB ]".
set(_trim_slab ${KESTROM_DECKS}/trim_slab)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_trim_slab_python ${Python3_EXECUTABLE})
else()
  set(_trim_slab_python python3)
endif()
foreach(case stressed_cut flat_face tolerance triggers gpu restart pulled_section stressed_midrun
             tetrahedra sheet_at_rest cubic_cuts cubic_tilted
             cubic_threads rigid_grip moving_gpu)
  add_test(NAME deck.trim_slab.${case}
           COMMAND ${_trim_slab_python} ${_trim_slab}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.trim_slab.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

set(_slab_box "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_BOX\\n1, 1, 4, 4, 2, 0\\n-1, -1, 0, 1, 1, 0.5\\n*COORDINATE_SYSTEM_FIXED\\n5, 0.3, 0.1, 0.2\\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\\n*FUNCTION\\n8\\nt-1e-7\\n*SET_PART\\n3\\n1\\n")
# The echo of a titled command and of one without a title.
kestrom_deck(trim_slab_echo 0
  --put deck.k "${_slab_box}*TRIM_SLAB\\n\"face cut\"\\n7\\n6, 1, 5, 8\\n*TRIM_SLAB\\n9\\n100, 55, 5, 8\\n*END\\n"
  --grep kestrom.info "^\\[ TRIM SLAB \\]$"
  --grep kestrom.info "^  TITLE +face cut$"
  --grep kestrom.info "^  TITLE +-no title-$"
  --grep kestrom.info "^  Command ID +7$"
  --grep kestrom.info "^  Entity type +Part$"
  --grep kestrom.info "^  Entity ID +55$"
  --grep kestrom.info "^  Coordinate system ID +5$"
  --grep kestrom.info "^  Function ID +8$"
  -- i=deck.k)
# Messages name no command for this keyword: the line in the file and the
# field. The data card is line 25 with the title line (line 23), 24 without.
foreach(bad
    "csys|6, 1, 6, 8|25,3|Invalid coordinate system ID [(]6[)]"
    "function|6, 1, 5, 9|25,4|Invalid function ID [(]9[)]"
    "part_set|7, 12, 5, 8|25,2|Invalid part set ID [(]12[)]"
    "part|6, 2, 5, 8|25,2|Invalid part ID [(]2[)]"
    "entity_type|5, 1, 5, 8|25,1|Invalid entity type [(]5[)]")
  string(REPLACE "|" ";" _f "${bad}")
  list(GET _f 0 _name)
  list(GET _f 1 _card)
  list(GET _f 2 _line)
  list(GET _f 3 _text)
  kestrom_deck(trim_slab_stops_${_name} 1
    --put deck.k "${_slab_box}*TRIM_SLAB\\n\"t\"\\n7\\n${_card}\\n*END\\n"
    --expect "^ Error at line ${_line} in file deck\\.k$"
    --expect "^ ${_text}$"
    -- i=deck.k)
endforeach()
kestrom_deck(trim_slab_stops_untitled 1
  --put deck.k "${_slab_box}*TRIM_SLAB\\n7\\n6, 1, 6, 8\\n*END\\n"
  --expect "^ Error at line 24,3 in file deck\\.k$"
  --expect "^ Invalid coordinate system ID \\(6\\)$"
  -- i=deck.k)
# A command ID of 0 would never act.
kestrom_deck(trim_slab_stops_command_id 1
  --put deck.k "${_slab_box}*TRIM_SLAB\\n0\\n6, 1, 5, 8\\n*END\\n"
  --expect "^ Error at line 23,1 in file deck\\.k$"
  --expect "^ Invalid command ID \\(0\\)$"
  -- i=deck.k)
