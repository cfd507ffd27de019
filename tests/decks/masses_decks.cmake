# Masses, part data, initial velocities and output selections through the
# real executable: the info-file echoes of a small block and the messages of
# unknown entities in INITIAL_VELOCITY, OUTPUT_ELEMENT and OUTPUT_NODE.
set(_masses ${KESTROM_DECKS}/masses)

# "[ PART DATA ]": mass rho V and the centre from the geometry; "[ INITIAL
# VELOCITIES ]": single commands, a run of node commands, all parts; the
# velocities they give, in the node histories at time 0.
kestrom_deck(masses.block_part_data_and_initial_velocities 0
  --copy ${_masses}/block.k
  --block kestrom.info ${_masses}/part_data.txt
  --block kestrom.info ${_masses}/initial_velocities.txt
  --grep node.out "^ 0\\.000000E\\+00         1( +0\\.00000E\\+00){6}  0\\.35000E\\+01 -0\\.10000E\\+01 -0\\.27500E\\+01 "
  --grep node.out "^ 0\\.000000E\\+00         3  0\\.25000E\\+00( +0\\.00000E\\+00){5}  0\\.25000E\\+01  0\\.15000E\\+01 -0\\.27500E\\+01 "
  --grep node.out "^ 0\\.000000E\\+00        12  0\\.25000E\\+00  0\\.12500E\\+00  0\\.12500E\\+00( +0\\.00000E\\+00){3}  0\\.25000E\\+01  0\\.10000E\\+01 -0\\.12500E\\+01 "
  -- i=block.k)

# kestrom_selection_error(name command context message): the block of
# block_with_command.k plus the command text in command.k stops the build
# with the message, exit code 1.
function(kestrom_selection_error name command context message)
  kestrom_deck(masses.${name} 1
    --copy ${_masses}/block_with_command.k
    --put command.k "${command}"
    --expect "^ Error in command \\*${context} in file command\\.k$"
    --expect "^ ${message}$"
    --count 1 "^ Error in command "
    --reject "^ Termination at time"
    --grep kestrom.err "^#E#"
    -- i=block_with_command.k)
endfunction()

set(_rest "       0.0       0.0       0.0       0.0       0.0       0.0")
kestrom_selection_error(initial_velocity_unknown_part
  "*INITIAL_VELOCITY\n         6         7       1.0       0.0       0.0\n${_rest}\n"
  "INITIAL_VELOCITY at line 2,2" "Invalid part ID \\(7\\)")
kestrom_selection_error(initial_velocity_unknown_node
  "*INITIAL_VELOCITY\n         0        99       1.0       0.0       0.0\n${_rest}\n"
  "INITIAL_VELOCITY at line 2,2" "Invalid node ID \\(99\\)")
kestrom_selection_error(initial_velocity_unknown_coordinate_system
  "*INITIAL_VELOCITY\n         6         1       1.0       0.0       0.0\n${_rest}         5\n"
  "INITIAL_VELOCITY at line 3,7" "Invalid coordinate system ID \\(5\\)")
kestrom_selection_error(initial_velocity_unknown_coordinate_system_after_title
  "*INITIAL_VELOCITY\n\"titled\"\n         6         1       1.0       0.0       0.0\n${_rest}         5\n"
  "INITIAL_VELOCITY at line 4,7" "Invalid coordinate system ID \\(5\\)")
kestrom_selection_error(initial_velocity_unknown_function
  "*INITIAL_VELOCITY\n         6         1       0.0    fcn(9)       0.0\n${_rest}\n"
  "INITIAL_VELOCITY at line 2,4" "Invalid curve/function ID \\(9\\)")
kestrom_selection_error(initial_velocity_unknown_node_set
  "*INITIAL_VELOCITY\n         1         4       1.0       0.0       0.0\n${_rest}\n"
  "INITIAL_VELOCITY at line 2,2" "Invalid node set ID \\(4\\)")
kestrom_selection_error(initial_velocity_unknown_part_set
  "*INITIAL_VELOCITY\n         7         4       1.0       0.0       0.0\n${_rest}\n"
  "INITIAL_VELOCITY at line 2,2" "Invalid part set ID \\(4\\)")
kestrom_selection_error(initial_velocity_invalid_entity_type
  "*INITIAL_VELOCITY\n         4         1       1.0       0.0       0.0\n${_rest}\n"
  "INITIAL_VELOCITY at line 2,1" "Invalid entity type")
kestrom_selection_error(output_element_unknown_element
  "*OUTPUT_ELEMENT\n         4        99\n"
  "OUTPUT_ELEMENT at line 2,2" "Invalid element ID \\(99\\)")
kestrom_selection_error(output_element_unknown_element_set
  "*OUTPUT_ELEMENT\n         5         3\n"
  "OUTPUT_ELEMENT at line 2,2" "Invalid element set ID \\(3\\)")
kestrom_selection_error(output_element_invalid_entity_type
  "*OUTPUT_ELEMENT\n         6         1\n"
  "OUTPUT_ELEMENT at line 2,1" "Invalid entity type")
kestrom_selection_error(output_node_unknown_node
  "*OUTPUT_NODE\n         0        99\n"
  "OUTPUT_NODE at line 2,2" "Invalid node ID \\(99\\)")
kestrom_selection_error(output_node_unknown_node_set
  "*OUTPUT_NODE\n         1         3\n"
  "OUTPUT_NODE at line 2,2" "Invalid node set ID \\(3\\)")
kestrom_selection_error(output_node_invalid_entity_type
  "*OUTPUT_NODE\n         4         1\n"
  "OUTPUT_NODE at line 2,1" "Invalid entity type")

# An empty part set is summarised as such on the screen (its attention flag is
# the one whose summary line names part sets, not node sets).
kestrom_deck(masses.empty_part_set_summary 0
  --copy ${_masses}/block_with_command.k
  --put command.k "*SET_PART\n         7\n"
  --expect "^ Attention:$"
  --expect "^  Empty part set$"
  --reject "Empty node set"
  --grep kestrom.att "^Empty part set with id 7$"
  -- i=block_with_command.k)
