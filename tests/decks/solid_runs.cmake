# Solid decks run to their end through the real executable: every built load
# and output command in one deck, slow uniaxial stretches of one elastic and
# one Johnson-Cook hexahedron, a force spread over a free block, and a half
# block on its symmetry plane against the full block.
set(_sr ${KESTROM_DECKS}/solid_runs)

# Nodes, hexahedra, an elastic part, TIME, OUTPUT, BC_MOTION, LOAD_FORCE,
# LOAD_GRAVITY, INITIAL_VELOCITY and OUTPUT_NODE build and run to the end;
# the count echo of 12 nodes and 2 linear hexahedra stands whole, in order.
kestrom_deck(solid_runs_every_load_and_output 0
  --copy ${_sr}/all_loads.k
  --expect "^ Termination at time +1e-04$"
  --block kestrom.info ${_sr}/count_echo.txt
  --grep kestrom.info "^\\[ BC MOTION \\]$"
  --grep kestrom.info "^\\[ LOAD FORCE \\]$"
  --grep kestrom.info "^\\[ GRAVITY LOADING \\]$"
  --grep kestrom.info "^\\[ INITIAL VELOCITIES \\]$"
  --grep kestrom.info "^  Rotational constraint +none$"
  --file node.out --file prescribed.out --file load_force.out --file energy.out
  --no-file kestrom.err
  -- i=all_loads.k)

# One hexahedron stretched slowly to 5 % in uniaxial stress.
add_test(NAME deck.solid_runs.elastic_uniaxial_stretch
         COMMAND ${_sr}/run_solid_case.sh $<TARGET_FILE:kestrom> pull_elastic
                 ${_sr}/pull_elastic.k 2.0e11 0.3 0.01)
add_test(NAME deck.solid_runs.johnson_cook_uniaxial_stretch
         COMMAND ${_sr}/run_solid_case.sh $<TARGET_FILE:kestrom> pull_jc
                 ${_sr}/pull_jc.k 2.0e11 3.0e8 5.0e8 0.4 0.01)

# LOAD_FORCE of 1.56 N spread by mass over a free block of 0.0156 kg.
add_test(NAME deck.solid_runs.force_spread_over_free_block
         COMMAND ${_sr}/run_solid_case.sh $<TARGET_FILE:kestrom> force
                 ${_sr}/force_block.k 1.56 0.0156)
# Its "load_force.out": the command table and the column box as written.
kestrom_deck(solid_runs_load_force_tables 0
  --copy ${_sr}/force_block.k
  --block load_force.out ${_sr}/load_force_titles.txt
  --block load_force.out ${_sr}/load_force_box.txt
  -- i=force_block.k)

# The half block held in x on x = 0 moves as the full block mirrored.
add_test(NAME deck.solid_runs.half_block_mirrors_full_block
         COMMAND ${_sr}/run_solid_case.sh $<TARGET_FILE:kestrom> mirror
                 ${_sr}/press_full.k ${_sr}/press_half.k)
# The same half block with the plane x = 0 declared by BC_SYMMETRY.
add_test(NAME deck.solid_runs.half_block_on_a_symmetry_plane_mirrors_full_block
         COMMAND ${_sr}/run_solid_case.sh $<TARGET_FILE:kestrom> mirror
                 ${_sr}/press_full.k ${_sr}/press_half_symmetry.k)
# Its "prescribed.out": the command table and the column box as written; the
# second command keeps its title (160 characters kept per command) and its
# motion heading stands at the start of its line.
kestrom_deck(solid_runs_prescribed_tables 0
  --copy ${_sr}/press_full.k
  --grep kestrom.info "^  TITLE +press down$"
  --grep kestrom.info "^  Prescribed velocity:$"
  --block prescribed.out ${_sr}/prescribed_titles.txt
  --block prescribed.out ${_sr}/prescribed_box.txt
  -- i=press_full.k)

set_tests_properties(deck.solid_runs.elastic_uniaxial_stretch
                     deck.solid_runs.johnson_cook_uniaxial_stretch
                     deck.solid_runs.force_spread_over_free_block
                     deck.solid_runs.half_block_mirrors_full_block
                     deck.solid_runs.half_block_on_a_symmetry_plane_mirrors_full_block
                     PROPERTIES TIMEOUT 300)

# F and the strain increments stored only where the run reads them: the
# Taylor bar with and without the frames' strain rate and with state files,
# on one and four threads, ends with the same rows.
add_test(NAME deck.solid_runs.point_arrays_kept_only_for_their_readers
         COMMAND ${_sr}/run_kept_point_arrays_case.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py)
set_tests_properties(deck.solid_runs.point_arrays_kept_only_for_their_readers
                     PROPERTIES TIMEOUT 900)

# A continuation whose restart deck asks for F or the increments that the
# first run did not keep (state files, the device element path) stops at its
# start naming the array; a plain continuation ends where the first run ends.
# The device path also reads hexl's reference inverse Jacobians stored: a
# device continuation from a dump that left them out forms them and runs on,
# and a host continuation of a device run keeps the ones its dump carried.
add_test(NAME deck.solid_runs.kept_point_arrays_on_continuation
         COMMAND ${_sr}/run_kept_arrays_restart_case.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py)
set_tests_properties(deck.solid_runs.kept_point_arrays_on_continuation PROPERTIES TIMEOUT 600)
