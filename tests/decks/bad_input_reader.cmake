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
