# Contact definitions: CONTACT and CONTACT_ACCURACY with their echoes, the
# automatic penalty stiffness and the header of "contact.out"; a full run
# takes them; every faulty card stops with its message at its line and field.
set(_cd ${KESTROM_DECKS}/contact_definitions)

# Two blocks in contact: the echo with the defaults applied (penalty -5 shown
# with its sign, internal-contact flag 2 shown as "no") and "contact.out" from
# its unit-system line through the title table, column records and title box.
kestrom_deck(contact_definitions_echo_and_history_header 0
  --copy ${_cd}/blocks.k
  --block kestrom.info ${_cd}/blocks_echo.txt
  --block contact.out ${_cd}/blocks_contact_out.txt
  --no-file kestrom.err
  -- i=blocks.k m=4)
# A full run takes both commands: the resting blocks run to the end time
# (CONTACT_ACCURACY, which needs no CONTACT, likewise).
kestrom_deck(contact_definitions_full_run_takes_contact 0
  --copy ${_cd}/blocks.k
  --expect "^ Termination at time  1e-04$"
  --no-file kestrom.err
  -- i=blocks.k)
kestrom_deck(contact_definitions_full_run_takes_contact_accuracy 0
  --put accuracy.k "*KEYWORD\\n*TIME\\n0.01\\n*CONTACT_ACCURACY\\n1, 6, 1, 3\\n*END\\n"
  --reject "not available in this version"
  -- i=accuracy.k)

# Automatic penalty stiffness: each part gets the largest (K + 4G/3) s / h of
# its elements, h = volume^(1/3). Steel (E 2.1e11, nu 0.3): the slab of
# 0.1 x 0.1 x 0.05 m gives 2.8269e11 / 0.079370 = 3.562e12; aluminium (E 7e10,
# nu 0.33) 1.0372e11 / 0.1 = 1.037e12. At rest s = 1, the elements' own
# stiffness; at 1500 m/s s = (14 (v / c) / (1 - v / c))^2 of each element's
# wave speed c (6,020 and 6,198 m/s): 21.58 and 19.98, so 7.687e13 and
# 2.072e13. CONTACT_ACCURACY raises the six faces of the aluminium cube.
kestrom_deck(contact_definitions_stiffness_at_rest 0
  --copy ${_cd}/stiffness_at_rest.k
  --block kestrom.info ${_cd}/stiffness_at_rest_table.txt
  --block kestrom.info ${_cd}/accuracy_echo.txt
  --no-file kestrom.err
  -- i=stiffness_at_rest.k m=4)
kestrom_deck(contact_definitions_stiffness_moving 0
  --copy ${_cd}/stiffness_moving.k
  --block kestrom.info ${_cd}/stiffness_moving_table.txt
  --no-file kestrom.err
  -- i=stiffness_moving.k m=4)

# Faulty cards: deck, file line, field, message text.
set(_faults
  "missing_entity_type|37,1|Missing contact command ID or missing entity type"
  "missing_part_set|37,4|Part set does not exist \\(99\\)"
  "empty_part_set|39,2|Empty part set with ID=5"
  "invalid_part|38,4|Invalid part ID \\(9\\)"
  "stiffness_without_units|35,6|Unit system is required for an automatic contact stiffness calculation"
  "missing_initial_geometry|39,3|Invalid geometry ID \\(44\\)"
  "missing_fly_geometry|38,4|Invalid geometry ID \\(45\\)"
  "missing_friction_function|37,5|Invalid curve/function ID \\(31\\)"
  "missing_node_set|39,4|Invalid node set ID \\(2\\)")
foreach(_fault IN LISTS _faults)
  string(REPLACE "|" ";" _parts "${_fault}")
  list(GET _parts 0 _deck)
  list(GET _parts 1 _place)
  list(GET _parts 2 _text)
  kestrom_deck(contact_definitions_${_deck} 1
    --copy ${_cd}/${_deck}.k
    --expect "^ Error in command \\*CONTACT at line ${_place} in file ${_deck}\\.k$"
    --expect "^ ${_text}$"
    --reject "^ Termination at time"
    -- i=${_deck}.k m=4)
endforeach()

# A wear function that does not exist is named at its field.
kestrom_deck(contact_definitions_missing_wear_function 1
  --copy ${_cd}/missing_wear_function.k
  --expect "^ Error in command \\*CONTACT at line 40,1 in file missing_wear_function\\.k$"
  --expect "^ Invalid curve/function ID \\(33\\)$"
  -- i=missing_wear_function.k m=4)

# CONTACT_ACCURACY, which the messages name by its line: an entity without
# faces or a missing one stops the run at its field instead of raising no
# face.
kestrom_deck(contact_definitions_accuracy_missing_part 1
  --copy ${_cd}/accuracy_missing_part.k
  --expect "^ Error at line 51,3 in file accuracy_missing_part\\.k$"
  --expect "^ Invalid part ID \\(42\\)$"
  -- i=accuracy_missing_part.k m=4)
kestrom_deck(contact_definitions_accuracy_invalid_entity_type 1
  --copy ${_cd}/accuracy_invalid_entity_type.k
  --expect "^ Error at line 50,2 in file accuracy_invalid_entity_type\\.k$"
  --expect "^ Invalid entity type \\(100\\)$"
  -- i=accuracy_invalid_entity_type.k m=4)
# Two commands with one ID: the later one is named at its first card.
kestrom_deck(contact_definitions_duplicate_id 1
  --copy ${_cd}/duplicate_id.k
  --expect "^ Error in command \\*CONTACT at line 41,1 in file duplicate_id\\.k$"
  --expect "^ Multiply defined contact ID$"
  -- i=duplicate_id.k m=4)
