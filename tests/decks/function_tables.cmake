# Tables of material functions through the real executable: the table files
# of one, two and four dimensions against hand-written ones, byte for byte.
set(_ft ${KESTROM_DECKS}/function_tables)
foreach(case one_dimension:3 two_dimensions:4 four_dimensions:12)
  string(REPLACE ":" ";" parts ${case})
  list(GET parts 0 deck)
  list(GET parts 1 id)
  kestrom_deck(function_table_${deck} 0
    --copy ${_ft}/${deck}.k
    --expect "^ Termination at time"
    --same function_discretize_${id}.txt ${_ft}/${deck}.txt
    --no-file function_discretize_${id}.txt.tmp
    -- i=${deck}.k)
endforeach()

kestrom_deck(function_table_unknown_function 1
  --put deck.k "*KEYWORD\n*TIME\n0.001\n*FUNCTION_DISCRETIZE\n\"bad\"\n4, 9\n\"p\", 0.0, 2.0, 3, 0\n*END\n"
  --expect "^ Error in command \\*FUNCTION_DISCRETIZE at line 6,2 in file deck\\.k$"
  --expect "^ Invalid curve/function ID \\(9\\)$"
  --reject "Termination at time"
  -- i=deck.k)
# A tabulated dimension whose name is no state variable would give a table
# that is constant along it.
kestrom_deck(function_table_unknown_variable 1
  --put deck.k "*KEYWORD\n*TIME\n0.001\n*FUNCTION\n6\np\n*FUNCTION_DISCRETIZE\n\"bad\"\n4, 6\n\"p\", 0.0, 2.0, 3, 0\n\"pres\", 0.0, 2.0, 3, 0\n*END\n"
  --expect "^ Error in command \\*FUNCTION_DISCRETIZE at line 11,1 in file deck\\.k$"
  --expect "^ Invalid value$"
  --reject "Termination at time"
  -- i=deck.k)
# A table file that cannot be put in place stops the run, naming the file.
kestrom_deck(function_table_file_not_written 1
  --copy ${_ft}/one_dimension.k --mkdir function_discretize_3.txt
  --expect "^ ASCII result file: function_discretize_3\\.txt$"
  --expect "^ Error: Can not open ASCII result file$"
  --no-file function_discretize_3.txt.tmp
  --reject "Termination at time"
  -- i=one_dimension.k)
