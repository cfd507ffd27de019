# Values past a card's end, text in number fields and the places messages
# name, through the real executable. reader_values/check_reader_values.py
# runs variants of one elastic unit cube against its closed forms (volume,
# mass, free fall, the energy of its point state) and checks the refusals.
set(_rv ${KESTROM_DECKS}/reader_values)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rv_python ${Python3_EXECUTABLE})
else()
  set(_rv_python python3)
endif()

foreach(case seed gravity_direction_number node_id_of_nine_digits node_cut_id_volume
             node_id_past_column_80 element_value_past_the_card state_value_past_the_card
             state_comma_value_past_the_card modulus_written_as_a_word lone_minus_for_a_number
             lone_plus_for_a_number)
  add_test(NAME deck.reader_values.${case}
           COMMAND ${_rv_python} ${_rv}/check_reader_values.py $<TARGET_FILE:kestrom> ${case}
                   ${_rv}/hex_states.k)
  set_tests_properties(deck.reader_values.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# A command whose message name was another keyword's is named as written.
kestrom_deck(reader_values_fragment_cleanup_named 1
  --put deck.k "*KEYWORD\n*TIME\n1.0e-5\n*FRAGMENT_CLEANUP\n1, 1\n1, 0.1\n*END\n"
  --expect "^ Error in command \\*FRAGMENT_CLEANUP at line 5 in file deck\\.k$"
  --expect "^ Unit system must be specified \\(see \\*UNIT_SYSTEM\\)$"
  --reject "PBLAST"
  -- i=deck.k)

# A blank line inside a command is a card of defaults; a refusal that its
# shifted cards cause names the blank line under the message.
kestrom_deck(reader_values_contact_blank_line_named 1
  --copy ${_rv}/contact_blank_line.k
  --expect "^ Error in command \\*CONTACT at line 43,2 in file contact_blank_line\\.k$"
  --expect "^ Invalid expression$"
  --expect "^ Line 41 is blank: it was read as card 2 of the command, every field 0$"
  -- i=contact_blank_line.k)

# Mutants of small decks (cut cards, values past a card's end, text for
# numbers, lines removed, doubled or blank, huge and negative numbers) as
# check runs: no crash, hang or sanitizer report, and no exit 0 after the
# dropped input the reader refuses (scripts/fuzz_decks.py, DROP_CHECKS).
add_test(NAME fuzz.deck_mutants
         COMMAND ${_rv_python} ${CMAKE_SOURCE_DIR}/scripts/fuzz_decks.py
                 --kestrom $<TARGET_FILE:kestrom> --count 300 --seed 1 --jobs 2 --timeout 60)
set_tests_properties(fuzz.deck_mutants PROPERTIES TIMEOUT 600 PROCESSORS 2 LABELS "fuzz"
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
