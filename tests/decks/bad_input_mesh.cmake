# Bad meshes: node IDs at the ID limit, boundary codes outside 0 to 7 and
# hexahedra turned inside out stop with a numbered message naming the
# command, line and field (and the element).
set(_mesh ${KESTROM_DECKS}/bad_input_mesh)

# kestrom_mesh_stop(name deck context text): the deck stops with exit code 1
# and the message (context line and text).
function(kestrom_mesh_stop name deck context text)
  kestrom_deck(bad_input_mesh_${name} 1
    --copy ${_mesh}/${deck}.k
    --expect "^ ${context} in file ${deck}\\.k$"
    --expect "^ ${text}$"
    ${ARGN}
    -- i=${deck}.k)
endfunction()

# ---- Node IDs share the element IDs' limit ----------------------------------------
kestrom_mesh_stop(node_id_at_the_limit node_id_at_limit
  "Error in command \\*NODE at line 18,1" "Node ID must be below 500,000,000 \\(500000000\\)")
kestrom_mesh_stop(node_id_of_the_largest_integer node_id_largest
  "Error in command \\*NODE at line 18,1" "Node ID must be below 500,000,000 \\(2147483647\\)")
# Below the limit a sparse ID runs, a part displacement included.
kestrom_deck(bad_input_mesh_node_id_below_the_limit_runs 0
  --copy ${_mesh}/node_id_below_limit.k
  --expect "^ Termination at time  1e-04$"
  -- i=node_id_below_limit.k)
# An element naming an undefined node of the largest ID is reported, also when
# a part displacement collects the part's nodes before the node tables exist.
kestrom_mesh_stop(element_names_an_undefined_huge_node element_names_huge_node
  "Error in command \\*ELEMENT_SOLID at line 22,10" "Invalid node ID \\(2147483647\\)")

# ---- Boundary codes on the node card ------------------------------------------------
kestrom_mesh_stop(boundary_code_above_7 boundary_code_9
  "Error in command \\*NODE at line 11,5" "Invalid translational constraint \\(9\\)")
kestrom_mesh_stop(boundary_code_negative boundary_code_negative
  "Error in command \\*NODE at line 11,5" "Invalid translational constraint \\(-1\\)")
kestrom_mesh_stop(boundary_code_rounding_to_8 boundary_code_half_above_7
  "Error in command \\*NODE at line 11,5" "Invalid translational constraint \\(8\\)")
kestrom_deck(bad_input_mesh_boundary_code_7_runs 0
  --copy ${_mesh}/boundary_code_7.k
  --expect "^ Termination at time  1e-04$"
  -- i=boundary_code_7.k)

# ---- Elements of zero or negative volume ----------------------------------------------
# An element turned inside out as the deck defines it is refused at the model
# build, naming it, whether or not its part keeps sound elements: it is not
# eroded, listed or run without.
kestrom_mesh_stop(only_element_inverted inverted_only
  "Error in command \\*ELEMENT_SOLID at line 28,1" "Zero or negative Jacobian \\(1\\)"
  --reject "zero or negative volume"
  --reject "Termination at time")
kestrom_mesh_stop(part_without_a_sound_element part_all_inverted
  "Error in command \\*ELEMENT_SOLID at line 32,1" "Zero or negative Jacobian \\(7\\)"
  --reject "zero or negative volume"
  --reject "Termination at time")
kestrom_mesh_stop(one_of_two_inverted_is_refused one_of_two_inverted
  "Error in command \\*ELEMENT_SOLID at line 29,1" "Zero or negative Jacobian \\(2\\)"
  --reject "zero or negative volume"
  --reject "Termination at time")
kestrom_mesh_stop(two_of_three_inverted_names_the_first two_of_three_inverted
  "Error in command \\*ELEMENT_SOLID at line 29,1" "Zero or negative Jacobian \\(2\\)"
  --reject "zero or negative volume"
  --reject "Termination at time")
# A sound mesh says nothing of lost elements.
kestrom_deck(bad_input_mesh_sound_mesh_reports_no_lost_element 0
  --copy ${_mesh}/boundary_code_7.k
  --reject "zero or negative volume"
  -- i=boundary_code_7.k)
