# Frequency cut-off through the real executable: uniform accelerations pass
# the grid filter, a bar keeps its first mode and rigid motion at twice its
# elements' step, the command's time window, the echo, the title table and
# rows of "frequency_cutoff.out" and the set-up errors.
set(_fc ${KESTROM_DECKS}/frequency_cutoff)

function(kestrom_cutoff_case name)
  add_test(NAME deck.frequency_cutoff.${name}
           COMMAND ${_fc}/run_cutoff_case.sh $<TARGET_FILE:kestrom> ${ARGN})
  set_tests_properties(deck.frequency_cutoff.${name} PROPERTIES TIMEOUT 180)
endfunction()

# Gravity 9.81 along y on a free block: every node keeps g (1e-3).
kestrom_cutoff_case(uniform_acceleration_passes acceleration ${_fc}/gravity.k 0 9.81 0 1e-3)
# The same with selective mass scaling: the filter weighs the solved
# accelerations with the lumped masses, not with the solve's work space.
kestrom_cutoff_case(uniform_acceleration_passes_with_sms acceleration ${_fc}/gravity_sms.k 0 9.81 0 2e-2)
# Free bar of 80 hexahedra, first axial period 2 L / sqrt(E / rho) = 3.2e-4 s.
kestrom_cutoff_case(bar_keeps_first_mode_at_twice_the_step bar
  ${_fc}/bar_reference.k ${_fc}/bar_cutoff.k 3.2e-4)
kestrom_cutoff_case(time_window window ${_fc}/window.k 5.0e-5 1.5e-4)

# Two commands on one part: the title table, the echo and the rows at the
# start. The later command holds the elements: the first needs no filtering
# (short row); the second filters with the grid of one cell of
# 1.001 * 5 * c * 2 * dt_e = 0.0720733 (c = 6001.0 m/s, dt_e = 1.19980e-6 s),
# so the critical wave length is 4 times that.
kestrom_deck(frequency_cutoff_title_table_and_rows 0
  --copy ${_fc}/two_commands.k
  --block frequency_cutoff.out ${_fc}/two_commands_table.txt
  --grep frequency_cutoff.out "^ 0\\.000000E\\+00         3  0\\.00000E\\+00  0\\.20000E\\+01$"
  --grep frequency_cutoff.out "^ 0\\.000000E\\+00        44  0\\.28829E\\+00  0\\.20000E\\+01  0\\.00000E\\+00$"
  --grep frequency_cutoff.out "^#    time    \\|   ID    \\|   lambda   \\|   dt_sf    \\|   wk_ms    \\|$"
  --grep kestrom.info "^ *\\[ FREQUENCY CUTOFF \\]$"
  --grep kestrom.info "^  TITLE                       block region$"
  --grep kestrom.info "^  Time step scale function    5$"
  --grep kestrom.info "^  Number of nodes             12$"
  -- i=two_commands.k)
kestrom_deck(frequency_cutoff_missing_target_function 1
  --copy ${_fc}/bad_function.k
  --expect "^ Error in command \\*FREQUENCY_CUTOFF at line 37,3 in file bad_function\\.k$"
  --expect "^ Invalid curve/function ID \\(77\\)$"
  --reject "^ Termination at time"
  -- i=bad_function.k)
kestrom_deck(frequency_cutoff_missing_scale_function 1
  --copy ${_fc}/bad_scale_function.k
  --expect "^ Error in command \\*FREQUENCY_CUTOFF at line 36,4 in file bad_scale_function\\.k$"
  --expect "^ Invalid curve/function ID \\(78\\)$"
  --reject "^ Termination at time"
  -- i=bad_scale_function.k)
kestrom_deck(frequency_cutoff_missing_entity 1
  --copy ${_fc}/bad_entity.k
  --expect "^ Error in command \\*FREQUENCY_CUTOFF at line 36,2 in file bad_entity\\.k$"
  --expect "^ Invalid entity ID$"
  --reject "^ Termination at time"
  -- i=bad_entity.k)
