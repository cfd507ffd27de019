# Deck tests of the deck reader's input handling: comment blocks, include
# chains and limits.

kestrom_deck(reader_unclosed_comment_block 1
  --copy ${KESTROM_DECKS}/reader_unclosed_comment.k
  --expect "^ Error at line 4 in file reader_unclosed_comment\\.k$"
  --expect "^ Unexpected end of file$"
  --expect "^ \\{ cards set aside for later$"
  --reject "Termination at time"
  -- i=reader_unclosed_comment.k)
kestrom_deck(reader_condition_in_comment_block 0
  --copy ${KESTROM_DECKS}/reader_comment_condition.k
  --count 10 "^ Time, dt: "
  --expect "^ Termination at time +0\\.01$"
  -- i=reader_comment_condition.k)

# A chain of includes deeper than the descriptors the process may open.
add_test(NAME deck.reader_include_chain_beyond_descriptor_limit
         COMMAND ${KESTROM_DECKS}/include_chain.sh $<TARGET_FILE:kestrom> 1010 64)
set_tests_properties(deck.reader_include_chain_beyond_descriptor_limit PROPERTIES TIMEOUT 180)

# Words are codes only as whole fields: inside a number or a longer word the
# field is refused, never read as a code.
kestrom_deck(reader_word_inside_number 1
  --put deck.k "*KEYWORD\n*TIME\n0.01, 0, 0, 0.001xyz\n"
  --expect "^ Error in command \\*TIME at line 3,4 in file deck\\.k$"
  --expect "^ Invalid expression$"
  --reject "Termination at time"
  -- i=deck.k)
kestrom_deck(reader_word_inside_table_cell 1
  --put deck.k "*KEYWORD\n*TIME\n0.01, 0, 0, 0.001\n*TABLE\n1, 2\n1, ALLOY\n"
  --expect "^ Error in command \\*TABLE$"
  --expect "^ 1, ALLOY$"
  --reject "Termination at time"
  -- i=deck.k)

# Every real read from a deck is finite, or the field is refused.
kestrom_deck(reader_literal_beyond_double 1
  --put deck.k "*KEYWORD\n*TIME\n1e400, 0, 0, 0.001\n"
  --expect "^ Error in command \\*TIME at line 3,1 in file deck\\.k$"
  --expect "^ Invalid expression$"
  -- i=deck.k)
kestrom_deck(reader_overflowing_expression 1
  --put deck.k "*KEYWORD\n*TIME\n0.01, 0, 0, [1e308*10]\n"
  --expect "^ Error in command \\*TIME at line 3,4 in file deck\\.k$"
  -- i=deck.k)
kestrom_deck(reader_table_cell_beyond_double 1
  --put deck.k "*KEYWORD\n*TIME\n0.01, 0, 0, 0.001\n*TABLE\n1, 2\n1, 1e400\n"
  --expect "^ Error in command \\*TABLE$"
  --expect "^ 1, 1E400$"
  -- i=deck.k)

# A cycle line names a repeat level the reader holds, or it is refused.
kestrom_deck(reader_repeat_cycle_level_out_of_range 1
  --put deck.k "*KEYWORD\n*REPEAT_CYCLE             200         1\n*TIME\n0.01, 0, 0, 0.001\n"
  --expect "^ Error at line 2 in file deck\\.k$"
  --expect "^ Invalid ~repeat argument$"
  -- i=deck.k)
