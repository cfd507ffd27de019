# Geometry, merge and initial-state phases of the build: a block that runs
# from its initial velocity, the part report, the attention item of thermal
# properties, the set check, and the commands of these phases that are still
# refused.
set(KESTROM_STATE_DECKS ${KESTROM_DECKS}/build_states)

# 2 x 2 x 2 steel hexahedra, 0.02 wide: mass rho V = 7850 x 8e-6, centre of
# gravity at the middle, the velocity echoed; the run reaches its end.
kestrom_deck(build_states_translating_block_runs 0
  --copy ${KESTROM_STATE_DECKS}/translating_block.k
  --expect "^ Termination at time +1e-04$"
  --reject "Error"
  --grep kestrom.info "^\\[ PART DATA \\]$"
  --grep kestrom.info "^  Mass +0\\.0628$"
  --grep kestrom.info "^  x-center of gravity +0\\.01$"
  --grep kestrom.info "^  y-center of gravity +0\\.01$"
  --grep kestrom.info "^  z-center of gravity +0\\.01$"
  --grep kestrom.info "^  Number of elements +8$"
  --grep kestrom.info "^\\[ INITIAL VELOCITIES \\]$"
  --grep kestrom.info "^  vx0 +10\\.0$"
  -- i=translating_block.k)

# Thermal properties without initial temperatures: the attention item and its
# summary line.
kestrom_deck(build_states_thermal_properties_without_temperatures 0
  --copy ${KESTROM_DECKS}/materials/accepted.k
  --expect "^  \\*PROP_THERMAL is normally used together with \\*INITIAL_TEMPERATURE$"
  --grep kestrom.att "^Thermal properties but no initial temperatures have been defined$"
  -- i=accepted.k)

kestrom_deck(build_states_node_set_defined_twice 1
  --copy ${KESTROM_STATE_DECKS}/node_set_twice.k
  --expect "^ Error in command \\*SET_NODE at line 13,1 in file node_set_twice\\.k$"
  --expect "^ Set defined more then once$"
  --reject "Termination at time"
  -- i=node_set_twice.k)

# A *MERGE_NODE_TO_FACE record whose tied node does not exist is skipped
# without a message.
kestrom_deck(build_states_node_to_face_unknown_node 0
  --put skipped.k "*KEYWORD\n*TIME\n0.01\n*MERGE_NODE_TO_FACE\n1, 1, 1, 1\n*END\n"
  --expect "Termination at time"
  -- i=skipped.k)
# A *MERGE with a particle sub-domain only as second entity is not built: it
# ends the run with exit 2, named, before the build.
kestrom_deck(build_states_refuses_particle_MERGE 2
  --put refused.k "*KEYWORD\n*TIME\n0.01\n*MERGE\n\"tie\"\n6, 1, -9, 1\n*END\n"
  --expect "^ Error in command \\*MERGE at line 6,3 in file refused\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=refused.k)
# A sub-domain as first entity is tied by the particle domain; one without
# particles stops the build with message 271.
kestrom_deck(build_states_particle_MERGE_unknown_subdomain 1
  --put unknown.k "*KEYWORD\n*TIME\n0.01\n*MERGE\n\"tie\"\n-9, 1, 6, 1\n*END\n"
  --expect "Invalid sub-domain ID"
  -- i=unknown.k)
