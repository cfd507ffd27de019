# Mesh topology: faces, edges and the nodes that higher-order elements add,
# and the decks whose connectivity stops the build. Check runs that keep their
# logs (element commands are taken in check runs only).
set(KESTROM_TOPOLOGY_DECKS ${KESTROM_DECKS}/topology)

# The 3 x 2 x 2 block of unit hexahedra: 36 nodes, 52 faces in the face list
# (binary record 1001 of 4 x 52 corner IDs, the first the x = 0 side of
# element 1), no node at an element centre.
kestrom_deck(topology_hexl_block 0
  --copy ${KESTROM_TOPOLOGY_DECKS}/block_hexl.k
  --grep kestrom.info "^  Number of nodes +36$"
  --grep kestrom.info "^  Number of nodes +0$"
  --words kestrom.bnfo "840 1001 0 1 13 17 5"
  --reject "Error"
  -- i=block_hexl.k m=4)

# Converted to 27-node hexahedra: 36 + 75 edge nodes + 52 face centres + 12
# body centres = 175 nodes. Generated IDs follow the largest input ID in the
# order edges, faces, bodies: the body node of element 1 is 36 + 75 + 52 + 1,
# placed at the element centre.
kestrom_deck(topology_hexl_block_to_hexq 0
  --copy ${KESTROM_TOPOLOGY_DECKS}/block_hexq.k
  --grep kestrom.info "^  Converted elements +12$"
  --grep kestrom.info "^  Number of nodes +175$"
  --words kestrom.bnfo "12 3001 2 164 12"
  --reject "Error"
  -- i=block_hexq.k m=4)

# Converted to 64-node hexahedra: 36 + 2 x 75 + 4 x 52 + 8 x 12 = 490 nodes;
# the first body node of element 1 (36 + 150 + 208 + 1) sits at (1/3, 1/3, 1/3).
kestrom_deck(topology_hexl_block_to_hexc 0
  --copy ${KESTROM_TOPOLOGY_DECKS}/block_hexc.k
  --grep kestrom.info "^  Number of nodes +490$"
  --words kestrom.bnfo "12 3001 2 395 12"
  --reject "Error"
  -- i=block_hexc.k m=4)

# A hexahedron command with a degenerate edge is refused at its element line.
kestrom_deck(topology_degenerate_hexahedron_edge 1
  --copy ${KESTROM_TOPOLOGY_DECKS}/bad_degenerate_edge.k
  --expect "^ Error in command \\*ELEMENT_SOLID at line 18 in file bad_degenerate_edge\\.k$"
  --expect "^ Bad nodal connectivity of element$"
  -- i=bad_degenerate_edge.k m=4)

# Three elements on one face: the face's corners and the three element IDs, on
# the screen and in the info file.
kestrom_deck(topology_three_elements_on_a_face 1
  --copy ${KESTROM_TOPOLOGY_DECKS}/bad_three_on_face.k
  --expect "^ Error: Connectivity error at face with corner nodes:       5       6       7       8$"
  --expect "^        Elements connected to this face:                    1       3       2$"
  --grep kestrom.info "^ Error: Connectivity error at face with corner nodes:       5       6       7       8$"
  --grep kestrom.info "^        Elements connected to this face:                    1       3       2$"
  -- i=bad_three_on_face.k m=4)

# Two identical elements with a third on their face: the identical pair.
kestrom_deck(topology_identical_elements_under_a_third 1
  --copy ${KESTROM_TOPOLOGY_DECKS}/bad_identical_pair.k
  --expect "^Error: Two identical overlapping elements$"
  --expect "^       Elements ID's:       1       2$"
  --grep kestrom.info "^Error: Two identical overlapping elements$"
  --grep kestrom.info "^       Elements ID's:       1       2$"
  --reject "Connectivity error at face"
  -- i=bad_identical_pair.k m=4)

# A shared face listed in crossing order by the second element: that element
# is named, on the screen only.
kestrom_deck(topology_face_in_crossing_order 1
  --copy ${KESTROM_TOPOLOGY_DECKS}/bad_crossed_face.k
  --expect "^ Error: Bad connectivity, please check element 2  and its neighbors$"
  -- i=bad_crossed_face.k m=4)

# A fan of hexahedra around node 1 (corner 1 of each). A node may share faces
# with 2000 other elements: 2001 elements build, 2002 stop with message 240
# naming the node and its NODE command. The decks are written here.
function(kestrom_write_fan_deck path elements)
  set(deck "*KEYWORD\n$ ${elements} hexahedra sharing node 1.\n*TIME\n0.01\n*PART\n\"Fan\"\n1, 0\n*NODE\n1, 0.0, 0.0, 0.0\n")
  set(cells "*ELEMENT_SOLID\n")
  foreach(e RANGE 1 ${elements})
    # Nodes e1 ... e7 of element e span x = e.0 ... e.9.
    string(APPEND deck "${e}1, ${e}.9, 0.0, 0.0\n${e}2, ${e}.9, 1.0, 0.0\n${e}3, ${e}.0, 1.0, 0.0\n"
                       "${e}4, ${e}.0, 0.0, 1.0\n${e}5, ${e}.9, 0.0, 1.0\n${e}6, ${e}.9, 1.0, 1.0\n"
                       "${e}7, ${e}.0, 1.0, 1.0\n")
    string(APPEND cells "${e}, 1, 1, ${e}1, ${e}2, ${e}3, ${e}4, ${e}5, ${e}6, ${e}7\n")
  endforeach()
  file(WRITE ${path} "${deck}${cells}*END\n")
endfunction()
set(_fan_folder ${CMAKE_CURRENT_BINARY_DIR}/topology)
foreach(_fan 2001 2002)
  kestrom_write_fan_deck(${_fan_folder}/fan_${_fan}.k ${_fan})
endforeach()
kestrom_deck(topology_node_in_2001_elements 0
  --copy ${_fan_folder}/fan_2001.k
  --reject "Error"
  -- i=fan_2001.k m=4)
kestrom_deck(topology_node_in_2002_elements 1
  --copy ${_fan_folder}/fan_2002.k
  --expect "^ Error in command \\*NODE at line 9,1 in file fan_2002\\.k$"
  --expect "^ A node is not allowed to be connected to more than 2000 elements \\(1\\)$"
  -- i=fan_2002.k m=4)
