# ---- Run-time element sets (DEFINE_ELEMENT_SET) ---------------------------------------------
# The decks and the expected files are written by element_sets/make_padding_block.py.
set(KESTROM_ELEMENT_SET_DECKS ${KESTROM_DECKS}/element_sets)

# A yielding centre element of a 5 x 5 x 5 hexahedral block, padded by 0, 1
# and 2 layers of corner neighbours: 1, 27 and 125 elements; padding within
# part 1 alone never reaches the neighbours of part 2. Each file is exact.
kestrom_deck(element_sets_padding 0
  --copy ${KESTROM_ELEMENT_SET_DECKS}/padding_block.k
  --expect "^ Termination at time"
  --grep kestrom.info "^ *\\[ DEFINE ELEMENT SET \\]$"
  --grep kestrom.info "^  TITLE +padding 1$"
  --grep kestrom.info "^  Entity type +Part set$"
  --grep kestrom.info "^  Padding +2$"
  --block element_set_7.k ${KESTROM_ELEMENT_SET_DECKS}/element_set_7.txt
  --block element_set_8.k ${KESTROM_ELEMENT_SET_DECKS}/element_set_8.txt
  --block element_set_9.k ${KESTROM_ELEMENT_SET_DECKS}/element_set_9.txt
  --block element_set_10.k ${KESTROM_ELEMENT_SET_DECKS}/element_set_10.txt
  --count 0 "^ Error"
  -- i=padding_block.k)
# More parts than a command's block holds: message 171 on field 2.
kestrom_deck(element_sets_too_many_parts 1
  --copy ${KESTROM_ELEMENT_SET_DECKS}/many_parts.k
  --expect "^ Error in command \\*DEFINE_ELEMENT_SET at line 1816,2 "
  --expect "^ Invalid value \\(901\\)$"
  -- i=many_parts.k)
# An undefined function: message 143 on field 3 of card 2.
kestrom_deck(element_sets_missing_function 1
  --put missing_function.k "*KEYWORD\\n*TIME\\n1.0e-5\\n*NODE\\n1, 0.0, 0.0, 0.0\\n*DEFINE_ELEMENT_SET\\n3\\n6, 1, 55, 0\\n*END\\n"
  --expect "^ Error in command \\*DEFINE_ELEMENT_SET at line 8,3 "
  --expect "^ Invalid function ID \\(55\\)$"
  -- i=missing_function.k)
