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
