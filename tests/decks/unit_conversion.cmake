# ---- Unit-conversion blocks over whole commands ------------------------------------------
# face_block.k (SI) with its load.k: a pressure of 1e6 Pa x scale 2 on the
# 1e-4 m2 end face acts from 1.5 us to 2.5 us, written in SI and in a block
# from MMKGMS (ms). Both copies echo the same window and load the face with
# 200 N only in the output row inside it (2.2 us), none at 1.1 us and 3.3 us.
foreach(copy
    "si|*LOAD_PRESSURE\\n3, 5, 42, 2.0, 1.5e-6, 2.5e-6\\n"
    "mmkgms|~CONVERT_FROM_MMKGMS\\n*LOAD_PRESSURE\\n3, 5, 42, 2.0, 1.5e-3, 2.5e-3\\n~END_CONVERT\\n")
  string(REPLACE "|" ";" _c "${copy}")
  list(GET _c 0 _name)
  list(GET _c 1 _load)
  kestrom_deck(unit_conversion_load_pressure_window_${_name} 0
    --copy ${KESTROM_DECKS}/face_loads/face_block.k --put load.k "${_load}"
    --expect "^ Termination at time "
    --grep kestrom.info "^  Pressure curve scale factor 2\\.0$"
    --grep kestrom.info "^  Start time +1\\.5000E-06$"
    --grep kestrom.info "^  End time +2\\.5000E-06$"
    --grep load_pressure.out "^ 0\\.1[0-9]{5}E-05 +1 +0\\.00000E\\+00 "
    --grep load_pressure.out "^ 0\\.2[0-9]{5}E-05 +1 +0\\.20000E\\+03 +0\\.20000E\\+03 "
    --grep load_pressure.out "^ 0\\.3[0-9]{5}E-05 +1 +0\\.00000E\\+00 "
    --no-file kestrom.err
    -- i=face_block.k)
endforeach()
# A command whose fields the unit tables do not describe is refused in a
# block from another system, naming its line and field; in a block of the
# model's own system it is read.
kestrom_deck(unit_conversion_undescribed_command_refused 1
  --copy ${KESTROM_DECKS}/face_loads/face_block.k
  --put load.k "~CONVERT_FROM_MMKGMS\\n*SMS\\n1, 1, 1.0e-4\\n~END_CONVERT\\n"
  --expect "^ Error in command \\*SMS at line 3,3 in file load\\.k$"
  --expect "^ Unit system conversion requires data type information$"
  --reject "Termination at time"
  -- i=face_block.k)
# Materials included from a library written in mm, kg and ms into an SI model:
# the modified Holmquist-Johnson-Cook concrete (stresses in GPa, its reference
# rate per ms; B, N, S_max and the strains as written) and the glass (its
# viscosity in GPa ms, its times in ms, K_c in GPa mm^0.5) echo the SI values.
kestrom_deck(unit_conversion_library_materials 0
  --put deck.k "*KEYWORD\\n*UNIT_SYSTEM\\nSI\\n*TIME\\n0.01, 0.0, 0.0, 1.0e-3\\n~CONVERT_FROM_MMKGMS\\n*MAT_MHJC\\n59, 2.4e-6, 14.0, 0.0, 0.0, 0.0, 0.0\\n1.6, 0.61, 0.007, 7.0, 0.048, 0.004, 0.001, 0.0\\n0.04, 1.0, 0.01, 0.016, 0.001, 0.8, 0.1, 0.0\\n85.0, -171.0, 208.0\\n*MAT_GLASS\\n47, 2.5e-6, 70.0, 0.22\\n1.0e-3, 0.5, 0.05, 0.02, 2.0, 16.0\\n~END_CONVERT\\n*END\\n"
  --grep kestrom.info "^  Density +2400\\.0$"
  --grep kestrom.info "^  G +1\\.4000E\\+10$"
  --grep kestrom.info "^  B +1\\.6$"
  --grep kestrom.info "^  S_max +7\\.0$"
  --grep kestrom.info "^  f_c +4\\.8000E\\+07$"
  --grep kestrom.info "^  f_t +4\\.0000E\\+06$"
  --grep kestrom.info "^  edot_0 +1\\.0$"
  --grep kestrom.info "^  p_c +1\\.6000E\\+07$"
  --grep kestrom.info "^  mu_c +0\\.001$"
  --grep kestrom.info "^  p_l +8\\.0000E\\+08$"
  --grep kestrom.info "^  K2 +-1\\.7100E\\+11$"
  --grep kestrom.info "^  Density +2500\\.0$"
  --grep kestrom.info "^  Young's modulus +7\\.0000E\\+10$"
  --grep kestrom.info "^  c +1000\\.0$"
  --grep kestrom.info "^  c_dec +0\\.0005$"
  --grep kestrom.info "^  sig_c +5\\.0000E\\+07$"
  --grep kestrom.info "^  K_c +6\\.3246E\\+05$"
  --grep kestrom.info "^  t_c +0\\.002$"
  --grep kestrom.info "^  a_c +16\\.0$"
  --no-file kestrom.err
  -- i=deck.k)
