# Deck tests of bad input at the deck reader: fields set out in columns,
# include files that cannot be read, the output folder, the screen lines
# of a run whose output is no terminal, the thread count of *SMP and the
# wait of OpenMP threads.
set(KESTROM_BAD_INPUT_READER_DECKS ${CMAKE_CURRENT_SOURCE_DIR}/bad_input_reader)

# ---- Fields in columns ----------------------------------------------------------------
# Cards ending before column 16 with their second field's digits left in its
# columns: the part takes material 1 and the element history asks for
# element 1, as written.
kestrom_deck(bad_input_reader_fields_left_in_columns 0
  --copy ${KESTROM_BAD_INPUT_READER_DECKS}/fields_left_in_columns.k
  --grep element.out "^#    time    \\|   id    \\|   ip    \\|   sig-xx   \\|"
  --reject "Invalid element ID"
  --reject "Conflicting part definitions"
  --no-file kestrom.err
  -- i=fields_left_in_columns.k m=4)
# Two numbers in one field (blank-separated on a short line, or within one
# fixed field) are refused, naming command, line and field.
kestrom_deck(bad_input_reader_two_numbers_in_a_short_line 1
  --put deck.k "*KEYWORD\n*TIME\n0.01 0.001\n*END\n"
  --expect "^ Error in command \\*TIME at line 3,1 in file deck\\.k$"
  --expect "^ Invalid input format$"
  --reject "Termination at time"
  -- i=deck.k)
kestrom_deck(bad_input_reader_two_numbers_in_a_fixed_field 1
  --put deck.k "*KEYWORD\n*TIME\n      0.01       0.0  0.0 1.0     0.001\n*END\n"
  --expect "^ Error in command \\*TIME at line 3,3 in file deck\\.k$"
  --expect "^ Invalid input format$"
  --reject "Termination at time"
  -- i=deck.k)

# A node ID standing only in columns 81-90 of a further line of a node list
# is past the card's eight fields: refused at field 9, not read as field 1.
kestrom_deck(bad_input_reader_value_only_past_a_repeating_card 1
  --put deck.k "*KEYWORD\n*TIME\n0.01\n*SET_NODE\n1\n1, 2\n                                                                                         3\n*END\n"
  --expect "^ Error in command \\*SET_NODE at line 7,9 in file deck\\.k$"
  --expect "^ Invalid input format$"
  --reject "Termination at time"
  -- i=deck.k)

# ---- Files that cannot be read --------------------------------------------------------
# An include that is no readable text file is refused at its card, the
# message naming the file and why; its bytes never reach the screen.
kestrom_deck(bad_input_reader_include_is_a_folder 1
  --mkdir parts
  --put deck.k "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*INCLUDE\nparts\n*END\n"
  --expect "^ Error in command \\*INCLUDE at line 4 in file deck\\.k$"
  --expect "^ Can not find file$"
  --expect "^ parts \\(a folder\\)$"
  --reject "Termination at time"
  -- i=deck.k)
kestrom_deck(bad_input_reader_include_not_text 1
  --put blob.bin "\\177ELF\\002\\001\\001\\000\\000\\000\\033c\\007 bytes of a program"
  --put deck.k "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*INCLUDE\nblob.bin\n*END\n"
  --expect "^ Error in command \\*INCLUDE at line 4 in file deck\\.k$"
  --expect "^ Can not find file$"
  --expect "^ blob\\.bin \\(not a text file\\)$"
  --reject "bytes of a program"
  --reject "Maximum line length"
  -- i=deck.k)
kestrom_deck(bad_input_reader_include_in_a_missing_folder 1
  --put deck.k "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*INCLUDE\nparts/wheel.k\n*END\n"
  --expect "^ Can not find file$"
  --expect "^ parts/wheel\\.k \\(no such file\\)$"
  -- i=deck.k)
add_test(NAME deck.bad_input_reader_include_not_readable
         COMMAND ${KESTROM_BAD_INPUT_READER_DECKS}/unreadable_include.sh $<TARGET_FILE:kestrom>)
set_tests_properties(deck.bad_input_reader_include_not_readable PROPERTIES SKIP_RETURN_CODE 77)
# The same for the input file named on the command line.
kestrom_deck(bad_input_reader_input_file_is_a_folder 1
  --mkdir deck.k
  --expect "^ Error: can not find input file deck\\.k \\(a folder\\)$"
  -- i=deck.k)
kestrom_deck(bad_input_reader_input_file_not_text 1
  --put deck.bin "\\177ELF\\002\\001\\001\\000\\000\\000\\033c\\007 bytes of a program"
  --expect "^ Error: can not find input file deck\\.bin \\(not a text file\\)$"
  --reject "bytes of a program"
  -- i=deck.bin)
# A line read beyond the reader's first look at a file is echoed with its
# control bytes shown as "?".
kestrom_deck(bad_input_reader_echo_without_control_bytes 1
  --copy ${KESTROM_BAD_INPUT_READER_DECKS}/late_control_bytes.k
  --expect "^ Error at line 66 in file late_control_bytes\\.k$"
  --expect "^ Maximum line length of 160 characters exceeded$"
  --expect "^0\\.01, 0\\.0, 0\\.0, 1\\.0e-3, 0+\\?c\\?bell$"
  -- i=late_control_bytes.k)

# ---- Output folder ----------------------------------------------------------------------
# A missing output folder is named, not made.
kestrom_deck(bad_input_reader_output_folder_missing 1
  --copy ${KESTROM_DECKS}/empty_model.k
  --expect "^ invalid output folder results \\(no such folder\\)$"
  --no-file results
  --no-file kestrom.info
  -- i=empty_model.k o=results)
kestrom_deck(bad_input_reader_output_folder_is_a_file 1
  --copy ${KESTROM_DECKS}/empty_model.k
  --put results "not a folder\n"
  --expect "^ invalid output folder results \\(not a folder\\)$"
  -- i=empty_model.k o=results)

# ---- Screen output to a file ------------------------------------------------------------
# Progress bars and time estimates end their lines when the screen output
# is no terminal.
add_test(NAME deck.bad_input_reader_screen_lines_in_a_file
         COMMAND ${KESTROM_BAD_INPUT_READER_DECKS}/screen_lines.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/empty_model.k)

# ---- Threads ------------------------------------------------------------------------------
# The count of *SMP is the run's thread count; one beyond any machine is
# refused before the run starts its threads.
kestrom_deck(bad_input_reader_smp_beyond_any_machine 1
  --put deck.k "*KEYWORD\n*SMP\n100000\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*END\n"
  --expect "^ Error in command \\*SMP at line 3,1 in file deck\\.k$"
  --expect "^ Invalid number \\(100000\\)$"
  --reject "Termination at time"
  -- i=deck.k)

# ---- OpenMP wait ------------------------------------------------------------------------
# Waiting OpenMP threads spin a bounded time and then sleep (at once on a
# machine whose load fills every core), unless the environment sets the wait;
# the library shows the setting it was given.
add_test(NAME deck.bad_input_reader_openmp_wait_bounded
         COMMAND ${CMAKE_COMMAND} -E env --unset=GOMP_SPINCOUNT --unset=OMP_WAIT_POLICY
                 --unset=OMP_NUM_THREADS
                 OMP_DISPLAY_ENV=VERBOSE
                 ${KESTROM_DECKS}/run_deck.sh $<TARGET_FILE:kestrom> 0
                 --copy ${KESTROM_DECKS}/empty_model.k
                 --expect "^ +GOMP_SPINCOUNT = '(10000|0)'$"
                 --expect "^ Termination at time +0\\.01$"
                 -- i=empty_model.k)
add_test(NAME deck.bad_input_reader_openmp_wait_from_the_environment
         COMMAND ${CMAKE_COMMAND} -E env --unset=OMP_WAIT_POLICY GOMP_SPINCOUNT=500
                 OMP_DISPLAY_ENV=VERBOSE
                 ${KESTROM_DECKS}/run_deck.sh $<TARGET_FILE:kestrom> 0
                 --copy ${KESTROM_DECKS}/empty_model.k
                 --expect "^ +GOMP_SPINCOUNT = '500'$"
                 --reject "GOMP_SPINCOUNT = '10000'"
                 -- i=empty_model.k)
