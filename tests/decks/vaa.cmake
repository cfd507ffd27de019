# ---- Vulnerable area assessment, VAA form: the whole run on the executable ------------
set(_vaa ${KESTROM_DECKS}/vaa)

# A plate of thickness 1 (p = 1.55, C = 1) over a protected block, viewed
# from above: every reached trajectory has D = 1.55, so the fractions are 1
# up to 150 % and 0 from 160 %; the view table is written whole, the echo
# names every input, and the time loop runs without step lines, termination
# line or restart dump.
string(REPEAT " 1.000" 15 _ones)
string(REPEAT " 0.000" 5 _zeros)
kestrom_deck(vaa_plate_view_table 0
  --copy ${_vaa}/plate.k
  --grep va.out "^#\\.Frame ID$"
  --grep va.out "^#!Projected target area$"
  --grep va.out "^#!D > 10%$"
  --grep va.out "^#!D > 200%$"
  --grep va.out "^       1    0\\.00   90\\.00 0\\.[0-9]{3}E\\+01${_ones}${_zeros}$"
  --no-file va.out.tmp
  --grep kestrom.info "^\\[ VULNERABLE AREA ASSESSMENT \\]$"
  --grep kestrom.info "^  Geoemtry ID +0$"
  --grep kestrom.info "^  Material table ID +7$"
  --grep kestrom.info "^  Number of trajectories +169$"
  --grep kestrom.info "^  Vulnerable area assessment$"
  --file vaa_edge_face_set.k
  --file kestrom.zek
  --no-file kestrom_database0.bin
  --expect "^ vulnerable area assessment +[0-9.]+$"
  --reject "^ Termination at time"
  --reject "Time, dt:"
  -- i=plate.k)

# A material table row without a positive capacity stops the run before the
# trajectories: message 296 names the table row and column, and no view
# table is left behind, whole or cut.
kestrom_deck(vaa_capacity_not_positive 1
  --copy ${_vaa}/plate_no_capacity.k
  --expect "^ Error in command \\*TABLE at line 18,2 in file plate_no_capacity\\.k$"
  --expect "^ Penetration capacity must be larger than 0$"
  --no-file va.out
  --no-file va.out.tmp
  -- i=plate_no_capacity.k)

# The VULNERABLE_AREA_ASSESSMENT form: a plate of thickness 1 and armour
# factor 1.6 over a protected block, critical thickness 2, viewed from above:
# every reached trajectory has Q = 2 / 1.6 = 1.25, so the fractions are 1 up
# to 120 % and 0 from 130 %, with the angles 7 wide; the echo names the
# form's own inputs; the time loop runs without step lines or dump.
string(REPEAT " 1.000" 12 _ones12)
string(REPEAT " 0.000" 8 _zeros8)
kestrom_deck(vulnerable_area_plate_view_table 0
  --copy ${_vaa}/vulnerable_plate.k
  --grep va.out "^#!D > 200%$"
  --grep va.out "^       1   0\\.00  90\\.00 0\\.625E\\+01${_ones12}${_zeros8}$"
  --grep kestrom.info "^  Geoemtry ID +0$"
  --grep kestrom.info "^  Critical RHA thickness +2\\.0$"
  --grep kestrom.info "^  Tolerance +0\\.01$"
  --grep kestrom.info "^  Number of trajectories +49$"
  --no-file kestrom_database0.bin
  --reject "^ Termination at time"
  --reject "Time, dt:"
  -- i=vulnerable_plate.k)

# A material table row naming no material stops the start of run: message 3
# names the table row and field; no view table is left behind.
kestrom_deck(vulnerable_area_unknown_material 1
  --copy ${_vaa}/vulnerable_bad_material.k
  --expect "^ Error in command \\*TABLE at line 18,1 in file vulnerable_bad_material\\.k$"
  --expect "^ Invalid material ID"
  --no-file va.out
  -- i=vulnerable_bad_material.k)

# A second assessment command is refused by name at the model build: no
# view table. A check run with "m=1" reads the deck as a transient one: the
# assessment does not run and writes no view table.
kestrom_deck(vaa_second_command_refused 1
  --copy ${_vaa}/plate_two_commands.k
  --expect "^ Error in command \\*VULNERABLE_AREA_ASSESSMENT at line 8 in file plate_two_commands\\.k$"
  --expect "^ Multiple commands not allowed$"
  --no-file va.out
  -- i=plate_two_commands.k)
kestrom_deck(vaa_check_run_skips_the_assessment 0
  --copy ${_vaa}/plate.k
  --expect "^ Check run finished"
  --reject "Trajectory"
  --no-file va.out
  -- i=plate.k m=1)
