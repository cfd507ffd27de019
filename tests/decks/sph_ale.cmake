# ---- 3-D SPH runs with the Nerivald-ALE step (formulation 6) ----------------------------
# A tank of water between mirror walls runs to its end time and writes its
# energies and its SPH state file; 1 and 8 threads give the same files byte
# for byte.
kestrom_deck(sph_ale_tank_runs 0
  --copy ${KESTROM_DECKS}/sph/tank_6.k
  --expect "^ Termination at time  0\\.1$"
  --file energy.out
  --file kestrom_state_sph1.bin
  --grep kestrom.info "^ number of particles created +768$"
  -- i=tank_6.k)
add_test(NAME deck.sph_ale_threads_identical
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 8; do mkdir -p $w/$t; cp ${KESTROM_DECKS}/sph/tank_6.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=tank_6.k >/dev/null); done; \
cmp $w/1/energy.out $w/8/energy.out; cmp $w/1/kestrom_state_sph1.bin $w/8/kestrom_state_sph1.bin" $<TARGET_FILE:kestrom>)

# Dumped at half time and continued with "d=": the first predictor of the
# continued run kicks without the previous step's rates (no dump holds
# them), so the run is not bitwise; its final internal and kinetic energies
# stay within 1 % of the uninterrupted run's.
add_test(NAME deck.sph_ale_restart_close
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
mkdir -p $w/whole $w/cont; cp ${KESTROM_DECKS}/sph/tank_6.k $w/whole/; \
(cd $w/whole && \"$0\" i=tank_6.k >/dev/null); \
cp $w/whole/kestrom_database1.bin $w/whole/kestrom_database1.dat $w/cont/; \
(cd $w/cont && \"$0\" d=kestrom_database1.bin >/dev/null); \
paste <(tail -1 $w/whole/energy.out) <(tail -1 $w/cont/energy.out) | \
awk -f ${KESTROM_DECKS}/sph/energies_within_1_percent.awk"
         $<TARGET_FILE:kestrom>)
