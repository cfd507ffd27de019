# Trim lines through the real executable: a deck with "TRIM" is read, checked
# and echoed, then refused by name with exit code 2 while the run-time cut is
# not built; a bad line stops with its numbered message first.
set(_trim_box "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_BOX\\n1, 1, 4, 4, 1, 0\\n-1, -1, 0, 1, 1, 0.5\\n")
kestrom_deck(trim_lines_refused_after_checking 2
  --put deck.k "${_trim_box}*TRIM\\n6, 1, 0, 1e-7, 0, 0, 1\\n-2, 0.1, 0\\n2, 0.1, 0\\n*END\\n"
  --expect "^ This command is not available in this version of the solver$"
  --expect "^ +The command is read and checked, but its run-time stage is not built yet\\.$"
  --grep kestrom.info "^\\[ TRIM LINES \\]$"
  --grep kestrom.info "^ +2\\.0000 +0\\.1000 +0\\.0000$"
  -- i=deck.k)
kestrom_deck(trim_lines_stops_on_a_missing_part 1
  --put deck.k "${_trim_box}*TRIM\\n6, 9, 0, 1e-7, 0, 0, 1\\n-2, 0.1, 0\\n2, 0.1, 0\\n*END\\n"
  --expect "^ Error in command \\*TRIM at line [0-9]+,2 in file deck\\.k$"
  --expect "^ Invalid part ID \\(9\\)$"
  -- i=deck.k)
