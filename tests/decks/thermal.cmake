# Heat transfer through the real executable (decks in thermal/).
set(_thermal ${KESTROM_DECKS}/thermal)

# INITIAL_TEMPERATURE targets that do not resolve end the run with their
# message, naming the field: entity type, entity ID, curve ID.
set(_one_cube "*MAT_ELASTIC\n1, 1000.0, 1.0e3, 0.0, 0, 5\n*PROP_THERMAL\n5, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1\n*PART\n\"p\"\n1, 1\n*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n")
foreach(row
    "part|6, 99, 0, 300.0|23,2|Invalid part ID"
    "part_set|7, 99, 0, 300.0|23,2|Invalid part set ID"
    "node|0, 99, 0, 300.0|23,2|Invalid node ID .99."
    "entity_type|1, 1, 0, 300.0|23,1|Invalid entity type"
    "curve|6, 1, 42, 300.0|23,3|Invalid curve/function ID")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 card)
  list(GET row 2 line)
  list(GET row 3 message)
  kestrom_deck(thermal_initial_temperature_invalid_${name} 1
    --put deck.k "*KEYWORD\n*TIME\n0.01\n${_one_cube}*INITIAL_TEMPERATURE\n${card}\n*END\n"
    --expect "^ Error in command \\*INITIAL_TEMPERATURE at line ${line} in file deck\\.k$"
    --expect "^ ${message}$"
    --reject "Termination at time"
    -- i=deck.k)
endforeach()

# A held end heating a bar, read back from the sensor, prescribed-temperature
# and energy histories (thermal/run_thermal_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_thermal_python ${Python3_EXECUTABLE})
else()
  set(_thermal_python python3)
endif()
foreach(case held_end threads device restart no_bc units device_trip_tetl tetl_scales)
  add_test(NAME deck.thermal.${case}
           COMMAND ${_thermal_python} ${_thermal}/run_thermal_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.thermal.${case} PROPERTIES TIMEOUT 180)
endforeach()

# Heat across interfaces: contact conductance, friction heat
# (thermal/run_interface_case.py).
foreach(case contact_decay one_way no_function stiff threads device friction)
  add_test(NAME deck.thermal.interface_${case}
           COMMAND ${_thermal_python} ${_thermal}/run_interface_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.thermal.interface_${case} PROPERTIES TIMEOUT 180)
endforeach()

# Heat across tied meshes: a bar of a 2 x 2 and a 3 x 3 half tied by MERGE,
# the element stages on the host device, and its continuation from a dump
# (thermal/run_tied_case.py).
foreach(case insulated insulated_tets steady threads device restart)
  add_test(NAME deck.thermal.tied_${case}
           COMMAND ${_thermal_python} ${_thermal}/run_tied_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.thermal.tied_${case} PROPERTIES TIMEOUT 900)
endforeach()

# BC_TEMPERATURE input errors: a window that ends before it starts is an
# input error (the build goes on, exit 2); undefined curves, parts and part
# sets end the run.
foreach(row
    "window|2|6, 1, 7, 400.0, 2.0e-3, 1.0e-3|27,6|Termination time occurs before activation time"
    "curve|1|6, 1, 42, 400.0|27,3|Invalid curve/function ID"
    "part|1|6, 9, 7, 400.0|27,2|Invalid part ID"
    "part_set|1|7, 9, 7, 400.0|27,2|Invalid part set ID")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 code)
  list(GET row 2 card)
  list(GET row 3 line)
  list(GET row 4 message)
  kestrom_deck(thermal_bc_temperature_invalid_${name} ${code}
    --put deck.k "*KEYWORD\n*TIME\n0.01\n${_one_cube}*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*BC_TEMPERATURE\n${card}\n*END\n"
    --expect "^ Error in command \\*BC_TEMPERATURE at line ${line} in file deck\\.k$"
    --expect "^ ${message}$"
    --reject "Termination at time"
    -- i=deck.k)
endforeach()
# Every part with a material (entity type 100) echoes as part set -100, the
# defaults applied; a curve that ends before the end of the run is noted.
kestrom_deck(thermal_bc_temperature_echo 0
  --put deck.k "*KEYWORD\n*TIME\n0.01\n${_one_cube}*CURVE\n7\n0.0, 1.0\n1.0e-3, 1.0\n*BC_TEMPERATURE\n\"all\"\n100, 0, 7\n*END\n"
  --grep kestrom.info "^\\[ BC TEMPERATURE \\]$"
  --grep kestrom.info "^  TITLE                       all$"
  --grep kestrom.info "^  Entity type                 Part set$"
  --grep kestrom.info "^  Entity ID                  -100$"
  --grep kestrom.info "^  Curve scale factor          1\\.0$"
  --grep kestrom.info "^  End time                    1\\.0000E\\+20$"
  --grep kestrom.att "Curve is being used beyond its last data point in \\*BC_THERMAL"
  --grep kestrom.att "Curve ID = +7"
  --grep prescribed_thermal.out "^#%all +1$"
  --expect "^ Termination at time"
  -- i=deck.k)

# Body and surface heat loads and radiation: their histories (also when the
# heat step runs only every few cycles), threads, restart, unit systems and
# the part without heat capacity
# (thermal/run_heat_load_case.py).
foreach(case histories sub_cycled threads device restart units no_capacity)
  add_test(NAME deck.thermal.heat_load_${case}
           COMMAND ${_thermal_python} ${_thermal}/run_heat_load_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.thermal.heat_load_${case} PROPERTIES TIMEOUT 180)
endforeach()

# Heat-load and radiation echoes: the defaults applied, the entity lines and
# the pair counts.
set(_flux_curve "*CURVE\n7\n0.0, 1.0\n1.0e-3, 1.0\n*SET_FACE\n6\n1, 2, 3, 4\n")
kestrom_deck(thermal_heat_load_echo 0
  --put deck.k "*KEYWORD\n*TIME\n0.01\n${_one_cube}${_flux_curve}*CURVE\n8\n0.0, 1.0\n2.0e-3, 1.0\n*LOAD_THERMAL_BODY\n\"heater\"\n11, 100, 0, 8, 0.0\n*LOAD_THERMAL_SURFACE\n0, 3, 6, 7, 2.0\n*LOAD_THERMAL_RADIATION\n\"glow\"\n31, 0\n3, 6, 300.0\n*END\n"
  --grep kestrom.info "^\\[ THERMAL BODY LOAD \\]$"
  --grep kestrom.info "^  COMMAND ID                  11$"
  --grep kestrom.info "^  TITLE                       heater$"
  --grep kestrom.info "^  Entity type                 ALL$"
  --grep kestrom.info "^  Function scale factor       1\\.0$"
  --grep kestrom.info "^  Deactivation time           1\\.0000E\\+20$"
  --grep kestrom.info "^  Total power function        0$"
  --grep kestrom.info "^\\[ LOAD THERMAL SURFACE \\]$"
  --grep kestrom.info "^  DEFINITION                  1$"
  --grep kestrom.info "^  COMMAND ID                  not defined$"
  --grep kestrom.info "^  TITLE                       not defined$"
  --grep kestrom.info "^  Face set ID                 6$"
  --grep kestrom.info "^  Number of faces             1$"
  --grep kestrom.info "^  Function scale factor       2\\.0$"
  --grep kestrom.info "^  Initial area                1\\.0$"
  --grep kestrom.info "^  Internal faces              no$"
  --grep kestrom.info "^\\[ THERMAL RADIATION \\]$"
  --grep kestrom.info "^  TITLE                       glow$"
  --grep kestrom.info "^  Initial coupling pair count 0$"
  --grep kestrom.info "^  Maximum coupling pair count 1000000$"
  --grep kestrom.info "^  Cut-off distance            1\\.0000E\\+20$"
  --grep kestrom.att "Curve is being used beyond its last data point in \\*LOAD_THERMAL_BODY"
  --grep kestrom.att "Curve is being used beyond its last data point in \\*LOAD_THERMAL_SURFACE"
  --grep load_thermal_body.out "^#%heater \\(11\\) +11$"
  --expect "^ Termination at time"
  -- i=deck.k)
# Input errors of the heat loads end the run with their message.
foreach(row
    "body_curve|LOAD_THERMAL_BODY|11, 6, 1, 42|Invalid curve/function ID"
    "body_power|LOAD_THERMAL_BODY|11, 6, 1, 7, 1.0, 0.0, 0.0, 42|Invalid curve/function ID"
    "body_window|LOAD_THERMAL_BODY|11, 6, 1, 7, 1.0, 2.0, 1.0|Termination time occurs before activation time"
    "body_part|LOAD_THERMAL_BODY|11, 6, 9, 7|Invalid part ID"
    "body_part_set|LOAD_THERMAL_BODY|11, 7, 9, 7|Invalid part set ID"
    "body_entity|LOAD_THERMAL_BODY|11, 3, 6, 7|Invalid entity type"
    "surface_curve|LOAD_THERMAL_SURFACE|21, 3, 6, 42|Invalid curve/function ID"
    "surface_window|LOAD_THERMAL_SURFACE|21, 3, 6, 7, 1.0, 2.0, 1.0|Termination time occurs before activation time"
    "surface_face_set|LOAD_THERMAL_SURFACE|21, 3, 9, 7|Invalid face set ID"
    "surface_part|LOAD_THERMAL_SURFACE|21, 6, 9, 7|Invalid part ID"
    "surface_entity|LOAD_THERMAL_SURFACE|21, 1, 1, 7|Invalid entity type")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 keyword)
  list(GET row 2 card)
  list(GET row 3 message)
  kestrom_deck(thermal_heat_load_invalid_${name} 1
    --put deck.k "*KEYWORD\n*TIME\n0.01\n${_one_cube}${_flux_curve}*${keyword}\n${card}\n*END\n"
    --expect "^ Error in command \\*${keyword} at line"
    --expect "^ ${message}"
    --reject "Termination at time"
    -- i=deck.k)
endforeach()
