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
