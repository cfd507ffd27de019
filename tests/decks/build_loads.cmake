# ---- Model build: prescribed motion, nodal forces, node and element outputs ---------------
set(KESTROM_BUILD_LOADS_DECKS ${KESTROM_DECKS}/build_loads)

# A prescribed velocity of 2 along x on node 1: its echo, its history and the
# node history, which records the velocity at every ASCII output.
kestrom_deck(build_loads_prescribed_motion_runs 0
  --copy ${KESTROM_BUILD_LOADS_DECKS}/motion_node_output.k
  --expect "^ Termination at time +0\\.01$"
  --grep kestrom.info "^\\[ BC MOTION \\]$"
  --grep kestrom.info "^  Prescribed velocity:$"
  --grep node.out "^#! X-velocity \\{Velocity\\}$"
  --grep node.out "^ 0\\.400000E-02 +1( +[-0-9.E+]+){6} +0\\.20000E\\+01 +0\\.00000E\\+00 +0\\.00000E\\+00 "
  --grep prescribed.out "^ 0\\.400000E-02 +1( +[-0-9.E+]+){3} +0\\.20000E\\+01 "
  -- i=motion_node_output.k)
# A nodal force of 5 along x through curve 42: echo and load history.
kestrom_deck(build_loads_nodal_force_runs 0
  --copy ${KESTROM_BUILD_LOADS_DECKS}/force_on_node.k
  --expect "^ Termination at time +0\\.01$"
  --grep kestrom.info "^\\[ LOAD FORCE \\]$"
  --grep kestrom.info "^  Force curve scale factor +5\\.0$"
  --grep load_force.out "^#    time    \\|   id    \\|     F      \\|"
  --grep load_force.out "^ 0\\.500000E-02 +1 +0\\.50000E\\+01 +0\\.50000E\\+01 +0\\.00000E\\+00 +0\\.00000E\\+00 "
  -- i=force_on_node.k)
# Element histories of a hexahedron: accepted in a check run (elements run
# only in check runs so far), which opens the element history file.
kestrom_deck(build_loads_element_output_check_run 0
  --copy ${KESTROM_BUILD_LOADS_DECKS}/element_output_check_run.k
  --grep element.out "^#    time    \\|   id    \\|   ip    \\|   sig-xx   \\|"
  --no-file kestrom.err
  -- i=element_output_check_run.k m=4)
# With a termination function the run ends at 1e20: node curves for the whole
# run cannot be held, and the build says so against OUTPUT_NODE.
kestrom_deck(build_loads_endless_node_curves_stop 1
  --copy ${KESTROM_BUILD_LOADS_DECKS}/endless_node_curves.k
  --expect "^ Error in command \\*OUTPUT_NODE$"
  --expect "^ Line number: 14$"
  --expect "^ Allocation would exceed memory limit$"
  --reject "Termination at time"
  -- i=endless_node_curves.k)
# An elastic cube held on its base and pulled at a top corner: both set-ups
# and every history file of a check run (elements run only in check runs so
# far).
kestrom_deck(build_loads_cube_check_run 0
  --copy ${KESTROM_BUILD_LOADS_DECKS}/cube_loads_check_run.k
  --grep kestrom.info "^  Node set ID +1$"
  --grep kestrom.info "^  Translational constraint +XYZ$"
  --grep kestrom.info "^  Force direction +Z$"
  --grep load_force.out "^ 0\\.000000E\\+00 +1 +0\\.10000E\\+04 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.10000E\\+04 "
  --file node.out --file element.out --file prescribed.out
  --no-file kestrom.err
  -- i=cube_loads_check_run.k m=4)
