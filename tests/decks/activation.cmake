# Element activation through the real executable: a bar born during a
# uniform stretch and switched off again, its echo against a hand-checked
# block, and the messages of faulty commands.
set(_act ${KESTROM_DECKS}/activation)

# Born at 4e-5 (off at the start without a line), eroded with code 6 at 7e-5:
# one line each, the deactivation time in the form 0.xxxxxE-xx.
kestrom_deck(activation_born_bar 0
  --copy ${_act}/born.k
  --count 1 "^ Activating 4 elements at time 4\\.[0-9]{16}E-05$"
  --count 1 "^ Deactivating 4 elements at time 0\\.7[0-9]{4}E-04$"
  --count 2 "^ *(Activating|Deactivating) "
  --expect "^ Termination at time"
  --block kestrom.info ${_act}/born_echo.txt
  --grep kestrom.info "^ Activating 4 elements at time 4\\.[0-9]{16}E-05$"
  --grep kestrom.info "^ Deactivating 4 elements at time 0\\.7[0-9]{4}E-04$"
  --grep eroded_elements.info "^ +4 +1 +0\\.7[0-9]{5}E-04 +6$"
  -- i=born.k)

# Unknown functions, entity types and entities stop the build with messages
# 10, 11 and 141 at the field of the card.
function(activation_stop name card field message)
  kestrom_deck(activation_stops_${name} 1
    --copy ${KESTROM_DECKS}/cleanup/block432.k
    --put deck.k "*KEYWORD\n*INCLUDE\nblock432.k\n*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*ACTIVATE_ELEMENT\n\"bad\"\n${card}\n*END\n"
    --expect "^ Error in command \\*ACTIVATE_ELEMENT at line [0-9]+,${field} in file deck\\.k$"
    --expect "^ ${message}$"
    --reject "Termination at time"
    -- i=deck.k)
endfunction()
activation_stop(activation_function "1, 6, 1, fcn(12), 0.0, 0.0" 4 "Invalid curve/function ID")
activation_stop(deactivation_function "1, 6, 1, 0.0, fcn(13), 0.0" 5 "Invalid curve/function ID")
activation_stop(entity_type "1, 42, 1, 0.0, 0.0, 0.0" 2 "Invalid entity type")
activation_stop(entity_id "1, 6, 99, 0.0, 0.0, 0.0" 3 "Invalid entity ID")

# Petrify: the fine part held from 1e-3 to 2e-3, its lines padded to 55
# characters; while it is held the time step is the coarse part's (four
# times the fine part's 5.5e-7).
kestrom_deck(petrify_bar 0
  --copy ${_act}/petrify.k
  --count 1 "^ Petrify ID 1 activated at time 0\\.100E-02 {14}$"
  --count 1 "^ Petrify ID 1 deactivated at time 0\\.200E-02 {12}$"
  --block kestrom.info ${_act}/petrify_echo.txt
  --grep dt.out "^ *1\\.5[0-9]+E-03 +2\\.2[0-9]+E-06 "
  --grep dt.out "^ *9\\.[0-9]+E-04 +5\\.5[0-9]+E-07 "
  --expect "^ Termination at time"
  -- i=petrify.k)

# A negative activation time: never by itself, at once by the run-time
# command "activate petrify 1".
kestrom_deck(petrify_negative_time_never 0
  --copy ${_act}/petrify_never.k
  --reject "Petrify ID"
  --expect "^ Termination at time"
  -- i=petrify_never.k)
kestrom_deck(petrify_negative_time_by_run_time_command 0
  --copy ${_act}/petrify_never.k
  --put kestrom_interact.txt "activate, petrify, 1, 0\n"
  --count 1 "^ Petrify ID 1 activated at time 0\\.000E\\+00 +$"
  --reject "deactivated"
  --expect "^ Termination at time"
  -- i=petrify_never.k)

# Faulty petrify commands: unknown functions (message 143), an unknown part
# (1) or part set (277) and an entity type other than part or part set (11,
# at its field) stop the build at once.
function(petrify_stop name rc card2 field message)
  kestrom_deck(petrify_stops_${name} ${rc}
    --copy ${KESTROM_DECKS}/cleanup/block432.k
    --put deck.k "*KEYWORD\n*INCLUDE\nblock432.k\n*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*PETRIFY\n\"bad\"\n1, 0\n${card2}\n*END\n"
    --expect "^ Error in command \\*PETRIFY at line [0-9]+,${field} in file deck\\.k$"
    --expect "^ ${message}$"
    --reject "Termination at time"
    -- i=deck.k)
endfunction()
petrify_stop(activation_function 1 "6, 1, fcn(12), 0.0, 0" 3 "Invalid function ID \\(12\\)")
petrify_stop(deactivation_function 1 "6, 1, 0.0, fcn(13), 0" 4 "Invalid function ID \\(13\\)")
petrify_stop(unknown_part 1 "6, 99, 0.0, 0.0, 0" 2 "Invalid part ID \\(99\\)")
petrify_stop(unknown_part_set 1 "7, 99, 0.0, 0.0, 0" 2 "Part set does not exist \\(99\\)")
petrify_stop(entity_type 1 "1, 1, 0.0, 0.0, 0" 1 "Invalid entity type \\(1\\)")

# The energy balance of switching: a pulled bar whose middle layers are
# switched off or on while loaded, in erosion and in flag mode, and a bar
# whose every element is off at the start; the balance within 1 % of the
# work done and the switch at its time (activation/run_energy_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_act_python ${Python3_EXECUTABLE})
else()
  set(_act_python python3)
endif()
foreach(case erosion_off flag_off erosion_on flag_on erosion_all flag_all)
  add_test(NAME deck.activation_energy_${case}
           COMMAND ${_act_python} ${_act}/run_energy_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.activation_energy_${case} PROPERTIES TIMEOUT 180)
endforeach()
