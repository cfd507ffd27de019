# Runs whose results go wrong: a state that is no longer finite stops the run
# with the run-time error (exit 1); an energy balance that leaves the total
# energy gives one attention line, and once it runs away past ten times the
# energy the model would hold, or its elements erode inverted or with an
# invalid stress where their part erodes nothing itself (the message then
# names the first), the run stops with the run-time error too.
set(_chk ${KESTROM_DECKS}/run_checks)

kestrom_deck(run_checks_velocity_overflow_stops 1
  --copy ${_chk}/velocity_overflow.k
  --expect "^ Non-finite energy balance at time [0-9.E+-]+, cycle [0-9]+$"
  --expect "^ Error: Automatic termination of simulation due to infinite internal energy$"
  --reject "Termination at time"
  --grep kestrom.err "^#E# # # #Error: Automatic termination of simulation due to infinite internal energy#$"
  -- i=velocity_overflow.k)
kestrom_deck(run_checks_unstable_run_is_named_once 1
  --copy ${_chk}/bar_unstable.k
  --count 1 "the energy balance exceeds the total energy: the run is probably unstable$"
  --expect "^ Attention: at time [0-9.E+-]+, cycle [0-9]+, the energy balance exceeds"
  --grep kestrom.att "^Attention: at time .*the run is probably unstable$"
  --grep kestrom.info "^ Attention: at time .*the run is probably unstable$"
  --count 1 "^ The energy balance runs away at time [0-9.E+-]+, cycle [0-9]+: the run is unstable. element [0-9]+ eroded with code 5 at time [0-9.E+-]+$"
  --grep kestrom.info "^ The energy balance runs away at time [0-9.E+-]+, cycle [0-9]+: the run is unstable. element [0-9]+ eroded with code 5 at time [0-9.E+-]+$"
  --expect "^ Error: Automatic termination of simulation due to infinite internal energy$"
  --grep kestrom.err "^#E# # # #Error: Automatic termination of simulation due to infinite internal energy#$"
  --reject "Termination at time"
  -- i=bar_unstable.k)
kestrom_deck(run_checks_stable_run_has_no_attention 0
  --copy ${_chk}/bar_stable.k
  --reject "the run is probably unstable"
  --expect "^ Termination at time"
  -- i=bar_stable.k)
# A driven cube takes in most of its energy between two outputs: the balance
# is measured against the energy it holds now, not at the last output.
kestrom_deck(run_checks_driven_cube_has_no_attention 0
  --copy ${_chk}/driven_cube.k
  --reject "the run is probably unstable"
  --expect "^ Termination at time"
  -- i=driven_cube.k)
