# ---- Late build phases: refused command families, body loads, the count echo ------------
set(_end ${KESTROM_DECKS}/build_end)

# Commands whose stages do not exist yet stop the run before the first phase
# with exit 2, named by their command (or, for the commands the messages do
# not name, by their line). Each entry: keyword, number of cards, 1 when the
# message names the command.
set(_refused
  CFD_MAP:1:0)
foreach(_entry IN LISTS _refused)
  string(REPLACE ":" ";" _parts ${_entry})
  list(GET _parts 0 _kw)
  list(GET _parts 1 _cards)
  list(GET _parts 2 _named)
  string(REPEAT "0\\n" ${_cards} _lines)
  if(_named)
    set(_context "^ Error in command \\*${_kw} at line 5 in file refused\\.k$")
  else()
    set(_context "^ Error at line 5 in file refused\\.k$")
  endif()
  string(TOLOWER ${_kw} _name)
  kestrom_deck(build_end_refused_${_name} 2
    --put refused.k "*KEYWORD\\n*TIME\\n0.01, 0.0, 0.0, 0.001\\n*${_kw}\\n${_lines}*END\\n"
    --expect "${_context}"
    --expect "^ This command is not available in this version of the solver$"
    --reject "^ Termination at time"
    -- i=refused.k)
endforeach()

# LOAD_GRAVITY is built: a node-only model runs to its end with the gravity
# echo, and the count echo closes the connector phase.
kestrom_deck(build_end_gravity_on_nodes 0
  --copy ${_end}/gravity_nodes.k
  --grep kestrom.info "^  Direction +Z$"
  --grep kestrom.info "^  Curve ID +42$"
  --grep kestrom.info "^\\[ NUMBER OF NODES \\]$"
  --expect "^ Termination at time +0\\.01$"
  -- i=gravity_nodes.k)
# In a check run with one elastic hexahedron: the gravity slot and the node
# and element counts in their order.
kestrom_deck(build_end_gravity_in_check_run 0
  --copy ${_end}/gravity_block.k
  --grep kestrom.info "^  Direction +Y$"
  --grep kestrom.info "^  Scale factor +-1\\.0$"
  --block kestrom.info ${_end}/count_echo_block.txt
  -- i=gravity_block.k m=4)
# More than three gravity commands: message 20 against the first one too many.
kestrom_deck(build_end_fourth_gravity_command 1
  --put gravity4.k "*KEYWORD\\n*TIME\\n0.01, 0.0, 0.0, 0.001\\n*CURVE\\n42, 1.0, 1.0\\n0.0, 9.81\\n1.0, 9.81\\n*NODE\\n1, 0.0, 0.0, 0.0\\n*LOAD_GRAVITY\\n1, 42\\n*LOAD_GRAVITY\\n2, 42\\n*LOAD_GRAVITY\\n3, 42\\n*LOAD_GRAVITY\\n3, 42\\n*END\\n"
  --expect "^ Error in command \\*LOAD_GRAVITY at line 17 in file gravity4\\.k$"
  --expect "^ Multiple commands not allowed$"
  --reject "^ Termination at time"
  -- i=gravity4.k)
