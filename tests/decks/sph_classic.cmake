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

# Dumped at half time and continued with "d=": the first predictor of the
# continued run kicks without the previous step's rates (no dump holds
# them), so the run is not bitwise; its final internal and kinetic energies
# stay within 1 % of the uninterrupted run's.
add_test(NAME deck.sph_classic_restart_close
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
mkdir -p $w/whole $w/cont; cp ${KESTROM_DECKS}/sph/tank_1.k $w/whole/; \
(cd $w/whole && \"$0\" i=tank_1.k >/dev/null); \
cp $w/whole/kestrom_database1.bin $w/whole/kestrom_database1.dat $w/cont/; \
(cd $w/cont && \"$0\" d=kestrom_database1.bin >/dev/null); \
paste <(tail -1 $w/whole/energy.out) <(tail -1 $w/cont/energy.out) | \
awk -f ${KESTROM_DECKS}/sph/energies_within_1_percent.awk"
         $<TARGET_FILE:kestrom>)
