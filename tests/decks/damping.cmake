# Damping and added mass: whole runs checked against the answers of physics by
# damping/run_damping_case.py, and the faults of their commands.
# - mass damping: a free block's velocity falls as exp(-alpha t), the damping
#   energy takes what the block loses; the peaks of a bar in free vibration
#   fall by exp(-alpha T / 2) per period;
# - stiffness damping: the reaction of a block stretched at a constant rate is
#   (E eps + beta deps/dt) A, the damping energy beta (deps/dt)^2 V t, the step
#   shrinks by sqrt(1 + xi^2) - xi; with a decay time the damping reaction
#   relaxes as exp(-t / tau) once the motion stops;
# - added mass: a pushed block accelerates at F / (m + M), with the added mass
#   given as a value or a function, and "add_mass.out" follows the added mass;
#   under gravity the block falls at g, or at g m / (m + M) when gravity is
#   not to act on the added mass.
set(_damping ${KESTROM_DECKS}/damping)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_damping_python ${Python3_EXECUTABLE})
else()
  set(_damping_python python3)
endif()

foreach(case mass_block mass_bar stiff_rate stiff_relax added_force added_gravity
             added_gravity_off)
  add_test(NAME deck.damping.${case}
           COMMAND ${_damping_python} ${_damping}/run_damping_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_damping}/${case}.k)
  set_tests_properties(deck.damping.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

kestrom_deck(damping_all_parts_is_the_part_set_of_all 0
  --copy ${_damping}/all_parts.k
  --grep kestrom.info "^\\[ DAMPING \\]$"
  --grep kestrom.info "^  DAMPING ID                  1$"
  --grep kestrom.info "^  Entity type                 Part set$"
  --grep kestrom.info "^  Entity ID                  -100$"
  -- i=all_parts.k)
kestrom_deck(damping_unknown_curve_stops 1
  --copy ${_damping}/bad_curve.k
  --expect "^ Error in command \\*LOAD_DAMPING at line 34 in file bad_curve\\.k$"
  --expect "^ Invalid curve/function ID \\(77\\)$"
  -- i=bad_curve.k)
# Without a particle domain no sub-domain exists, for discrete and SPH
# particles alike.
foreach(_kind particles sph_particles)
  kestrom_deck(damping_${_kind}_without_domain_stop 1
    --copy ${_damping}/${_kind}.k
    --expect "^ Error in command \\*LOAD_DAMPING at line 34,2 in file ${_kind}\\.k$"
    --expect "^ Invalid sub-domain ID \\(5\\)$"
    -- i=${_kind}.k)
endforeach()

kestrom_deck(added_mass_echo_and_title_table 0
  --copy ${_damping}/added_force.k
  --grep kestrom.info "^\\[ ADD MASS \\]$"
  --grep kestrom.info "^  COMMAND ID                  5$"
  --grep kestrom.info "^  TITLE                       ballast$"
  --grep kestrom.info "^  Entity type                 Part$"
  --grep kestrom.info "^  Mass                        2\\.2$"
  --grep kestrom.info "^  Number of nodes             8$"
  --grep add_mass.out "^#%ballast \\(5\\) +5$"
  -- i=added_force.k)
kestrom_deck(added_mass_duplicate_id_stops 1
  --copy ${_damping}/added_duplicate_id.k
  --expect "^ Error in command \\*ADD_MASS at line 38,1 in file added_duplicate_id\\.k$"
  --expect "^ Multiply defined command ID$"
  -- i=added_duplicate_id.k)
kestrom_deck(added_mass_unknown_function_stops 1
  --copy ${_damping}/added_bad_curve.k
  --expect "^ Error in command \\*ADD_MASS at line 34,4 in file added_bad_curve\\.k$"
  --expect "^ Invalid curve/function ID \\(77\\)$"
  -- i=added_bad_curve.k)
kestrom_deck(added_mass_without_nodes_stops 1
  --copy ${_damping}/added_no_nodes.k
  --expect "^ Error in command \\*ADD_MASS at line 38 in file added_no_nodes\\.k$"
  --expect "^ No nodes inside entity$"
  -- i=added_no_nodes.k)
# Shares by nodal area need an area to share by.
kestrom_deck(added_mass_by_area_without_area_stops 1
  --copy ${_damping}/added_zero_area.k
  --expect "^ Error in command \\*ADD_MASS at line 36,5 in file added_zero_area\\.k$"
  --expect "^ Mass must not be zero$"
  -- i=added_zero_area.k)
