# ---- Contact outputs: contact-force rows and the wear export ----------------------------
# Physics decks written and checked by check_contact_outputs.py: the resting
# block (forces, pressure and area on the base's top faces, an empty
# command, the header and row times), the sliding block (friction force) and
# the wear export (worn depths and their include in a new deck).
set(_co ${KESTROM_DECKS}/contact_outputs)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_co_python ${Python3_EXECUTABLE})
else()
  set(_co_python python3)
endif()
if(KESTROM_SANITIZE)
  set(_co_timeout 2400)
  set(_co_run_timeout 2000)
else()
  set(_co_timeout 180)
  set(_co_run_timeout 170)
endif()
foreach(case resting sliding wear)
  add_test(NAME deck.contact_outputs_${case}
           COMMAND ${_co_python} ${_co}/check_contact_outputs.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.contact_outputs_${case} PROPERTIES TIMEOUT ${_co_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_co_run_timeout}")
endforeach()

# An entity that does not exist stops the run at the command's entity ID
# field with the message of its kind, instead of an empty face list.
# name | entity type | message
set(_co_missing
  "part|6|Invalid part ID"
  "part_set|7|Part set does not exist"
  "face_set|3|Invalid face set ID"
  "geometry_set|8|Invalid geometry set ID"
  "geometry|9|Invalid geometry ID")
foreach(_case IN LISTS _co_missing)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _type)
  list(GET _parts 2 _text)
  kestrom_deck(contact_outputs_missing_${_name} 1
    --copy ${_co}/blocks.k
    --put force.k "*KEYWORD\\n*INCLUDE\\nblocks.k\\n*OUTPUT_CONTACT_FORCE\\n\\\"top\\\"\\n5, ${_type}, 77\\n*END\\n"
    --expect "^ Error at line 6,3 in file force\\.k$"
    --expect "^ ${_text} \\(77\\)$"
    --reject "^ Termination at time"
    -- i=force.k)
endforeach()

# A full run with a command on each block (one titled, one not): the title
# table, column records and box of "contact_force.out" and the echo of the
# faces, byte for byte, and a first row.
kestrom_deck(contact_outputs_part_faces 0
  --copy ${_co}/blocks.k
  --put force.k "*KEYWORD\\n*INCLUDE\\nblocks.k\\n*OUTPUT_CONTACT_FORCE\\n\\\"upper block\\\"\\n5, 6, 2\\n*OUTPUT_CONTACT_FORCE\\n6, 6, 1\\n*END\\n"
  --block contact_force.out ${_co}/part_faces_header.txt
  --block kestrom.info ${_co}/part_faces_echo.txt
  --grep contact_force.out "^ 0\\.000000E\\+00         5 "
  --grep contact_force.out "^ 0\\.000000E\\+00         6 "
  --no-file kestrom.err
  -- i=force.k)
