# Node, part and element tables, part-ID and order changes, geometries and
# sets, run as check runs that keep their logs (element commands are taken in
# check runs only until the element and material stages run end to end).
set(KESTROM_TABLE_DECKS ${KESTROM_DECKS}/tables)

# Solids of four classes with node and element IDs out of order: the build
# passes, and the order and part changes report what they converted.
kestrom_deck(tables_mixed_classes_out_of_order 0
  --copy ${KESTROM_TABLE_DECKS}/mixed_order.k
  --block kestrom.info ${KESTROM_TABLE_DECKS}/mixed_order_p_order.txt
  --block kestrom.info ${KESTROM_TABLE_DECKS}/mixed_order_part_id.txt
  --reject "Error"
  -- i=mixed_order.k m=4)

# An include that moves its block and offsets node, element and part IDs: the
# box around the moved copy holds its nodes 101-108 (binary record 3001), and
# the part change and order change act on the offset part ID.
kestrom_deck(tables_include_translation_and_offsets 0
  --copy ${KESTROM_TABLE_DECKS}/include_main.k
  --copy ${KESTROM_TABLE_DECKS}/include_block.k
  --block kestrom.info ${KESTROM_TABLE_DECKS}/include_geometry.txt
  --block kestrom.info ${KESTROM_TABLE_DECKS}/include_part_id.txt
  --block kestrom.info ${KESTROM_TABLE_DECKS}/include_p_order.txt
  --words kestrom.bnfo "60 3001 1 101 102 103 104 105 106 107 108 113 114 115 116 125 60"
  -- i=include_main.k m=4)

# Geometries, geometry sets, node sets and element sets: their sections and
# binary records (3001 nodes of each geometry, 2001 node set, 2003 element set).
kestrom_deck(tables_geometries_and_sets 0
  --copy ${KESTROM_TABLE_DECKS}/sets_geometries.k
  --block kestrom.info ${KESTROM_TABLE_DECKS}/sets_geometries.txt
  --block kestrom.info ${KESTROM_TABLE_DECKS}/sets_geometry_sets.txt
  --block kestrom.info ${KESTROM_TABLE_DECKS}/sets_node_sets.txt
  --block kestrom.info ${KESTROM_TABLE_DECKS}/sets_element_sets.txt
  --words kestrom.bnfo "24 3001 1 9 10 11 12 24"
  --words kestrom.bnfo "12 3001 2 1 12"
  --words kestrom.bnfo "20 2001 7 1 2 7 20"
  --words kestrom.bnfo "16 2003 5 2 1 16"
  -- i=sets_geometries.k m=4)

# Higher-order element commands and polynomial-order changes run outside a
# check run as well: none of the mixed-order deck's element commands is refused.
kestrom_deck(tables_mixed_order_taken_outside_check_runs 0
  --copy ${KESTROM_TABLE_DECKS}/mixed_order.k
  --reject "^ Error in command \\*ELEMENT_(SOLID|LTET|LPRISM|QTET)"
  --reject "^ Error in command \\*CHANGE_P-ORDER"
  --reject "^ This command is not available in this version of the solver$"
  --no-file kestrom.err
  -- i=mixed_order.k)

# Nodes, parts and node edits need no element stage: a normal run takes them.
kestrom_deck(tables_nodes_run_outside_check_runs 0
  --copy ${KESTROM_TABLE_DECKS}/nodes_only.k
  --expect "^ Termination at time +0\\.001$"
  -- i=nodes_only.k)

# kestrom_table_stop(name rc deck context text): a bad deck, its exit code and
# its message (context line and text) in a check run.
function(kestrom_table_stop name rc deck context text)
  kestrom_deck(tables_${name} ${rc}
    --copy ${KESTROM_TABLE_DECKS}/${deck}.k
    --expect "^ ${context} in file ${deck}\\.k$"
    --expect "^ ${text}$"
    -- i=${deck}.k m=4)
endfunction()

kestrom_table_stop(node_id_zero 1 bad_node_id_zero
  "Error in command \\*NODE at line 17,1" "Invalid node ID \\(0\\)")
kestrom_table_stop(element_id_limit 1 bad_element_id_limit
  "Error in command \\*ELEMENT_SOLID at line 17,1"
  "Element ID must be below 500,000,000 \\(500000000\\)")
kestrom_table_stop(element_id_zero 1 bad_element_id_zero
  "Error in command \\*ELEMENT_SOLID at line 17,1" "Invalid element ID \\(0\\)")
kestrom_table_stop(shell_id_limit 1 bad_shell_id_limit
  "Error in command \\*ELEMENT_SHELL at line 17,1"
  "Element ID must be below 500,000,000 \\(500000000\\)")
kestrom_table_stop(hexl_corner_unknown 1 bad_hexl_corner
  "Error in command \\*ELEMENT_SOLID at line 17,9" "Invalid node ID \\(77\\)")
kestrom_table_stop(prism_corner_unknown 1 bad_prism_corner
  "Error in command \\*ELEMENT_LPRISM at line 17,7" "Bad nodal connectivity of element \\(12\\)")
kestrom_table_stop(unknown_part_in_check_run 2 bad_unknown_part
  "Error in command \\*ELEMENT_SOLID at line 17,2" "Invalid part ID \\(5\\)")
kestrom_table_stop(part_id_twice 1 bad_part_twice
  "Error in command \\*PART at line 17,1" "Conflicting part definitions \\(1\\)")
kestrom_table_stop(eos_id_zero 1 bad_eos_id_zero
  "Error in command \\*EOS at line 17,1" "Invalid equation-of-state ID \\(0\\)")
kestrom_table_stop(displacement_of_unknown_node 1 bad_displacement_node
  "Error in command \\*INITIAL_DISPLACEMENT at line 17,2" "Invalid node ID \\(99\\)")

# A node ID defined twice: the first message names the earlier command and the
# run goes on to the second, which names the later one and stops.
kestrom_deck(tables_node_id_twice 1
  --copy ${KESTROM_TABLE_DECKS}/bad_node_id_twice.k
  --expect "^ Error in command \\*NODE at line 10,1 in file bad_node_id_twice\\.k$"
  --expect "^ Error in command \\*NODE at line 17,1 in file bad_node_id_twice\\.k$"
  --count 2 "^ Multiply defined node ID \\(3\\)$"
  -- i=bad_node_id_twice.k m=4)

# Duplicated element IDs across classes: the standard-output block names
# *ELEMENT_SOLID, the info file lists the IDs.
kestrom_deck(tables_duplicated_element_ids 1
  --copy ${KESTROM_TABLE_DECKS}/bad_duplicated_elements.k
  --expect "^ Error in command \\*ELEMENT_SOLID$"
  --expect "^ The model contains duplicated element ID's \\(see kestrom\\.info\\)$"
  --grep kestrom.info "^  Error: The model contains duplicated element ID's$"
  --grep kestrom.info "^  List of duplicated elements:$"
  --grep kestrom.info "^ +4 *$"
  -- i=bad_duplicated_elements.k m=4)

# The record end marker is no value of a set's ID list: the reader refuses it
# in the field where it stands.
foreach(kind node face element geometry)
  string(TOUPPER ${kind} upper)
  kestrom_deck(tables_set_${kind}_refuses_record_end_marker 1
    --copy ${KESTROM_TABLE_DECKS}/marker_set_${kind}.k
    --expect "^ Error in command \\*SET_${upper} at line 8,2 in file marker_set_${kind}\\.k$"
    --expect "^ Invalid value$"
    -- i=marker_set_${kind}.k)
endforeach()

# Pipe, plane, ellipsoid and a combination of them in a normal run (no element
# needed): their echo and node records; the combination 4, -3, 0, 5 is the
# plane less the pipe, with the ellipsoid added after the zero member.
kestrom_deck(tables_geometry_types 0
  --copy ${KESTROM_TABLE_DECKS}/geometry_types.k
  --block kestrom.info ${KESTROM_TABLE_DECKS}/geometry_types.txt
  --words kestrom.bnfo "20 3001 3 1 2 9 20"
  --words kestrom.bnfo "40 3001 4 1 2 3 4 5 6 7 8 40"
  --words kestrom.bnfo "24 3001 5 9 10 11 12 24"
  --words kestrom.bnfo "48 3001 6 3 4 5 6 7 8 9 10 11 12 48"
  --expect "^ Termination at time +0\\.01$"
  -- i=geometry_types.k)
