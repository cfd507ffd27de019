# ---- Local coordinate systems and the centrifugal load ------------------------------------
set(KESTROM_CSYS_DECKS ${KESTROM_DECKS}/csys)

# A node system on a cube spinning at 100 rad/s about z follows the rigid
# rotation in "coordinate_system.out"; its motion curves give omega.
add_test(NAME deck.csys.node_system_follows_rotation
         COMMAND ${KESTROM_CSYS_DECKS}/run_rotation_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_CSYS_DECKS}/rotating_block.k 100)
set_tests_properties(deck.csys.node_system_follows_rotation PROPERTIES TIMEOUT 180)
# A function system turns with its functions from the first cycle on, each
# row at its own time.
add_test(NAME deck.csys.function_system_follows_its_functions
         COMMAND ${KESTROM_CSYS_DECKS}/run_function_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_CSYS_DECKS}/function_system.k 100)
set_tests_properties(deck.csys.function_system_follows_its_functions PROPERTIES TIMEOUT 180)
kestrom_deck(csys_echo 0
  --copy ${KESTROM_CSYS_DECKS}/rotating_block.k
  --grep kestrom.info "^ *\\[ LOCAL COORDINATE SYSTEMS \\]$"
  --grep kestrom.info "^  System type +node based cartesian$"
  --grep kestrom.info "^  Node 1 \\(origin\\) +1$"
  --grep kestrom.info "^  Local y-axis +-0\\.707107$"
  -- i=rotating_block.k)
# A check run without log files (m=1) writes no system files.
kestrom_deck(csys_no_files_without_logs 0
  --copy ${KESTROM_CSYS_DECKS}/rotating_block.k
  --no-file coordinate_system.out
  --no-file csys_curve_vx_12.k
  -- i=rotating_block.k m=1)

# LOAD_CENTRIFUGAL at 10 rad/s about the x-axis of a fixed system (global z):
# every node of a very soft cube accelerates at omega^2 r outwards.
kestrom_deck(csys_centrifugal_acceleration 0
  --copy ${KESTROM_CSYS_DECKS}/centrifugal_block.k
  --grep kestrom.info "^ *\\[ CENTRIFUGAL LOADING \\]$"
  --grep node.out "^ 0\\.400000E-03 +2( +[-0-9.E+]+){9} +0\\.10000E\\+03 +[-0-9.E+]+ +[-0-9.E+]+ "
  --grep node.out "^ 0\\.800000E-03 +3( +[-0-9.E+]+){9} +0\\.10000E\\+03 +0\\.10000E\\+03 "
  -- i=centrifugal_block.k)

# Faults of the set-up, each against its command, card and field.
kestrom_deck(csys_parallel_fixed_directions 1
  --copy ${KESTROM_CSYS_DECKS}/parallel_fixed.k
  --expect "^ Error in command \\*COORDINATE_SYSTEM_FIXED at line 10,1 "
  --expect "^ Invalid directions$"
  -- i=parallel_fixed.k)
kestrom_deck(csys_coincident_points 1
  --copy ${KESTROM_CSYS_DECKS}/coincident_points.k
  --expect "^ Error in command \\*COORDINATE_SYSTEM_POINT at line 10,1 "
  --expect "^ Invalid directions$"
  -- i=coincident_points.k)
kestrom_deck(csys_collinear_points 1
  --copy ${KESTROM_CSYS_DECKS}/collinear_points.k
  --expect "^ Error in command \\*COORDINATE_SYSTEM_POINT at line 10,1 "
  --expect "^ Invalid directions$"
  -- i=collinear_points.k)
kestrom_deck(csys_duplicate_id 1
  --copy ${KESTROM_CSYS_DECKS}/duplicate_id.k
  --expect "^ Error in command \\*COORDINATE_SYSTEM at line 11,1 "
  --expect "^ Multiply defined systems$"
  -- i=duplicate_id.k)
kestrom_deck(csys_missing_node 1
  --copy ${KESTROM_CSYS_DECKS}/missing_node.k
  --expect "^ Error in command \\*COORDINATE_SYSTEM_NODE at line 9,3 "
  --expect "^ Invalid node ID \\(9\\)$"
  -- i=missing_node.k)

# ---- Path projection ----------------------------------------------------------------------
# Three points above the top face of a cube (length 0.894 as given) land on
# that face, where the projected path is 0.8 long.
kestrom_deck(path_projection_onto_top_face 0
  --copy ${KESTROM_CSYS_DECKS}/path_on_block.k
  --expect "^ Termination at time"
  --grep kestrom.info "^ *\\[ PATH PROJECTION \\]$"
  --grep kestrom.info "^  PROJECTION ID +4$"
  --grep kestrom.info "^  TITLE +across the top$"
  --grep kestrom.info "^  Entity type +Part$"
  --grep kestrom.info "^  Path length +0\\.8$"
  -- i=path_on_block.k)
kestrom_deck(path_projection_missing_path 1
  --copy ${KESTROM_CSYS_DECKS}/path_missing.k
  --expect "^ Error at line 32,3 in file path_missing\\.k$"
  --expect "^ Invalid path ID \\(22\\)$"
  -- i=path_missing.k)
