# ---- Face loads: LOAD_PRESSURE and LOAD_SHEAR -------------------------------------------
# Each case runs face_block.k (two hexahedra in a row) with the commands it
# writes into the included load.k, or a physics deck checked by
# check_face_loads.py against the answer of physics.
set(_fl ${KESTROM_DECKS}/face_loads)

function(face_load_case name rc commands)
  kestrom_deck(face_loads_${name} ${rc} --copy ${_fl}/face_block.k --put load.k "${commands}"
               ${ARGN} -- i=face_block.k)
endfunction()

# A titled command with ID on the end face and an untitled one on the part,
# shadowed from the system 11 in front of the end face (which leaves that
# face only), starting at 1 us with scale 2: echo, title table and header of
# "load_pressure.out" byte for byte, and its rows.
face_load_case(pressure_runs 0
  "*LOAD_PRESSURE\\n\"end\"\\n17\\n3, 5, 42\\n*LOAD_PRESSURE\\n6, 1, 42, 2.0, 1.0e-6, 0.0, 11\\n"
  --expect "^ Termination at time "
  --grep kestrom.info "^\\[ LOAD PRESSURE \\]$"
  --grep kestrom.info "^  COMMAND ID                   17$"
  --grep kestrom.info "^  Number of element faces     1$"
  --grep kestrom.info "^  Pressure curve scale factor 2\\.0$"
  --grep kestrom.info "^  Shadowing ID                11$"
  --grep kestrom.info "^  Shadowing ID                not active$"
  --block load_pressure.out ${_fl}/load_pressure_header.txt
  --grep load_pressure.out "^ 0\\.000000E\\+00 +17 +0\\.99999E\\+02 +0\\.99999E\\+02 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.10000E-03 +0\\.00000E\\+00$"
  --grep load_pressure.out "^ 0\\.000000E\\+00 +2 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.10000E-03 +0\\.00000E\\+00$"
  --grep load_pressure.out "^ 0\\.[0-9]{6}E-05 +2 +0\\.20000E\\+03 +0\\.20000E\\+03 "
  --no-file kestrom.err)
# Without log files (a check run) there is no "load_pressure.out".
kestrom_deck(face_loads_pressure_no_file_without_logs 0 --copy ${_fl}/face_block.k
  --put load.k "*LOAD_PRESSURE\\n3, 5, 42\\n" --no-file load_pressure.out
  -- i=face_block.k m=1)

# Set-up faults stop naming the command, its line and field.
foreach(fault
    "shadowing_system|3, 5, 42, 0.0, 0.0, 0.0, 99|2,7|Invalid coordinate system ID"
    "curve|3, 5, 43|2,3|Invalid curve/function ID"
    "face_set|3, 6, 42|2,2|Invalid face set ID"
    "part|6, 2, 42|2,2|Invalid part ID"
    "part_set|7, 9, 42|2,2|Invalid part set ID"
    "geometry_set|8, 9, 42|2,2|Invalid geometry set ID"
    "geometry|9, 9, 42|2,2|Invalid geometry ID"
    "logical_expression|10, 9, 42|2,2|Invalid logical expression ID"
    "entity_type|5, 1, 42|2,1|Invalid entity type"
    "no_faces|9, 4, 42|2,2|No external faces"
    "titled_command|\"t\"\\n5\\n3, 5, 42, 0.0, 0.0, 0.0, 99|4,7|Invalid coordinate system ID")
  string(REPLACE "|" ";" _f "${fault}")
  list(GET _f 0 _name)
  list(GET _f 1 _card)
  list(GET _f 2 _where)
  list(GET _f 3 _text)
  face_load_case(pressure_fault_${_name} 1 "*LOAD_PRESSURE\\n${_card}\\n"
    --expect "^ Error in command \\*LOAD_PRESSURE at line ${_where} in file load\\.k$"
    --expect "^ ${_text}$"
    --reject "Termination at time")
endforeach()
# Pressure on an SPH sub-domain that the model does not have: message 271.
face_load_case(pressure_on_unknown_sph_subdomain 1 "*LOAD_PRESSURE\\n-9, 1, 42\\n"
  --expect "^ Error in command \\*LOAD_PRESSURE"
  --expect "^ Invalid sub-domain ID \\(1\\)$"
  --reject "Termination at time")

# Shear: a command without ID echoes "not defined"; one that selects no face
# is taken; no "load_pressure.out" without LOAD_PRESSURE.
face_load_case(shear_runs 0 "*LOAD_SHEAR\\n9, 4, 42\\n*LOAD_SHEAR\\n\"drag\"\\n3, 5, 42\\n"
  --expect "^ Termination at time "
  --grep kestrom.info "^\\[ LOAD SHEAR \\]$"
  --grep kestrom.info "^  COMMAND ID                  not defined$"
  --grep kestrom.info "^  Number of faces             0$"
  --grep kestrom.info "^  Number of faces             1$"
  --no-file load_pressure.out --no-file kestrom.err)
foreach(fault
    "traction_missing|3, 5, 0|2,3|Invalid curve/function ID"
    "flow_curve|3, 5, 42, 0, 77|2,5|Invalid curve/function ID"
    "sph|-9, 1, 42|2,1|Invalid entity type")
  string(REPLACE "|" ";" _f "${fault}")
  list(GET _f 0 _name)
  list(GET _f 1 _card)
  list(GET _f 2 _where)
  list(GET _f 3 _text)
  face_load_case(shear_fault_${_name} 1 "*LOAD_SHEAR\\n${_card}\\n"
    --expect "^ Error in command \\*LOAD_SHEAR at line ${_where} in file load\\.k$"
    --expect "^ ${_text}$")
endforeach()

# Physics: a follower pressure on a spinning cube, a pressure wave in a bar.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_fl_python ${Python3_EXECUTABLE})
else()
  set(_fl_python python3)
endif()
foreach(case spin bar blast)
  add_test(NAME deck.face_loads_${case}
           COMMAND ${_fl_python} ${_fl}/check_face_loads.py $<TARGET_FILE:kestrom> ${case}
                   ${_fl}/${case}.k)
  set_tests_properties(deck.face_loads_${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
