# ---- 3-D SPH runs with the Classic steps (formulations 1 and 4) -----------------------
# A tank of water between mirror walls runs to its end time with either
# formulation and writes its energies and its SPH state file; 1 and 8
# threads give the same files byte for byte.
foreach(_f 1 4)
  kestrom_deck(sph_classic_tank_runs_${_f} 0
    --copy ${KESTROM_DECKS}/sph/tank_${_f}.k
    --expect "^ Termination at time  0\\.1$"
    --file energy.out
    --file kestrom_state_sph1.bin
    --grep kestrom.info "^ number of particles created +768$"
    -- i=tank_${_f}.k)
  add_test(NAME deck.sph_classic_threads_identical_${_f}
           COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 8; do mkdir -p $w/$t; cp ${KESTROM_DECKS}/sph/tank_${_f}.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=tank_${_f}.k >/dev/null); done; \
cmp $w/1/energy.out $w/8/energy.out; cmp $w/1/kestrom_state_sph1.bin $w/8/kestrom_state_sph1.bin" $<TARGET_FILE:kestrom>)
endforeach()

# The cube of formulation 1 runs to its end time.
kestrom_deck(sph_classic_cube_runs 0
  --copy ${KESTROM_DECKS}/sph/box_f1.k
  --expect "^ Termination at time  0\\.001$"
  -- i=box_f1.k)

# Classic SPH has no emitter pass: a deck with an emitter stops naming it.
kestrom_deck(sph_classic_emitter_refused 2
  --copy ${KESTROM_DECKS}/sph/emitter_f1.k
  --expect "^ +SPH formulation 1 has no emitters\\.$"
  --expect "^ Error in command \\*SPH_EMITTER at line"
  --expect "^ This command is not available in this version of the solver"
  -- i=emitter_f1.k)

# Dumped at half time and continued with "d=" at one and four threads: the
# dump carries the last rates the first predictor kicks with, so energies,
# the last result frame, state file and dump and the time steps equal the
# uninterrupted run's bit for bit.
foreach(_f 1 4)
  add_test(NAME deck.sph_classic_restart_bitwise_${_f}
           COMMAND bash ${KESTROM_DECKS}/sph/restart_bitwise.sh $<TARGET_FILE:kestrom>
                   ${KESTROM_DECKS}/sph/tank_${_f}.k ${KESTROM_DECKS}/restart)
endforeach()
