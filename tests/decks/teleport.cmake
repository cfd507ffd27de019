# Teleports: two moving blocks jump by 0.5 m in the first cycle past the
# trigger time, one keeping its velocity, one stopped; with entity type 100
# every part jumps. The faults of the command stop the set-up naming it.
set(_teleport ${KESTROM_DECKS}/teleport)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_teleport_python ${Python3_EXECUTABLE})
else()
  set(_teleport_python python3)
endif()
foreach(_mode parts all)
  add_test(NAME deck.teleport.jump_${_mode}
           COMMAND ${_teleport_python} ${_teleport}/run_teleport_case.py $<TARGET_FILE:kestrom>
                   ${_teleport}/jump.k ${_mode})
  set_tests_properties(deck.teleport.jump_${_mode} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
kestrom_deck(teleport_echo 0
  --copy ${_teleport}/jump.k
  --grep kestrom.info "^\\[ BC TELEPORT \\]$"
  --grep kestrom.info "^  TITLE                       jump 1$"
  --grep kestrom.info "^  Trig time                   0\\.005$"
  --grep kestrom.info "^  z-displacement              0\\.5$"
  --expect "^ Teleportation ID 3 active at time 0\\.501E-02$"
  -- i=jump.k)
# Each fault: deck, line of the command, message.
foreach(_case
    "bad_entity;40;Invalid entity type"
    "bad_part;40;Invalid part ID \\(7\\)"
    "bad_csys;40;Invalid coordinate system ID \\(5\\)"
    "bad_trigger;40;Invalid function ID \\(8\\)"
    "many_parts;293;Invalid part set ID \\(5\\)")
  list(GET _case 0 _name)
  list(GET _case 1 _line)
  list(GET _case 2 _text)
  kestrom_deck(teleport_${_name}_stops 1
    --copy ${_teleport}/${_name}.k
    --expect "^ Error in command \\*BC_TELEPORT at line ${_line} in file ${_name}\\.k$"
    --expect "^ ${_text}$"
    -- i=${_name}.k)
endforeach()
