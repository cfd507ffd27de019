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

# The other name of the command keeps its refusal until its start of run exists.
kestrom_deck(vaa_other_form_refused 2
  --put refused.k "*KEYWORD\\n*TIME\\n0.01, 0.0, 0.0, 0.001\\n*VULNERABLE_AREA_ASSESSMENT\\n0\\n0\\n0\\n*END\\n"
  --expect "^ +The command is \\*VULNERABLE_AREA_ASSESSMENT: the start of run of this form is not built yet\\.$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=refused.k)
