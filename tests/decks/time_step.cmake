# Stable time step of a steel cube through the real executable: the "dt.out"
# rows and the smallest-step list of the info file. The eight equal elements
# differ only by rounding, so any of them may be reported as the smallest.
set(_ts ${KESTROM_DECKS}/time_step)

kestrom_deck(time_step_steel_cube 0
  --copy ${_ts}/steel_cube.k
  --file dt.out
  --grep dt.out "^  0\\.0000000E\\+00  1\\.43976[0-9]{2}E-06  1\\.5997[34][0-9]{2}E-06( +0\\.0000000E\\+00){9} +[1-8] +1 "
  --grep dt.out "^  1\\.43976[0-9]{2}E-06  1\\.43976[0-9]{2}E-06  1\\.5997[34][0-9]{2}E-06( +0\\.0000000E\\+00){9} +[1-8] +2 "
  --grep kestrom.info "^\\[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS \\]$"
  --grep kestrom.info "^  [1-8]             0\\.1600E-05    $"
  --grep kestrom.info "^\\[ SIMULATION OUTPUT \\]$"
  -- i=steel_cube.k)
kestrom_deck(time_step_rubbery_cube 0
  --copy ${_ts}/rubbery_cube.k
  --grep dt.out "^  0\\.0000000E\\+00  2\\.874[0-9]{4}E-07  3\\.193[0-9]{4}E-07"
  -- i=rubbery_cube.k)
