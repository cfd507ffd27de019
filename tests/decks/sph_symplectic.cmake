# ---- 3-D SPH runs with the Symplectic step (formulation 101) -------------------------
# A tank of water between mirror walls runs to its end time and writes its
# energies and its SPH state file.
kestrom_deck(sph_symplectic_tank_runs 0
  --copy ${KESTROM_DECKS}/sph/tank_101.k
  --expect "^ Termination at time  0\\.1$"
  --file energy.out
  --file kestrom_state_sph1.bin
  --grep kestrom.info "^ number of particles created +768$"
  -- i=tank_101.k)

# The same run at 1 and 8 threads: energies and state file byte for byte.
add_test(NAME deck.sph_symplectic_threads_identical
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 8; do mkdir -p $w/$t; cp ${KESTROM_DECKS}/sph/tank_101.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=tank_101.k >/dev/null); done; \
cmp $w/1/energy.out $w/8/energy.out; cmp $w/1/kestrom_state_sph1.bin $w/8/kestrom_state_sph1.bin" $<TARGET_FILE:kestrom>)

# Dumped at half time and continued with "d=" at one and four threads: the
# same time steps, energies, final result frame, final SPH state file and
# final dump, bit for bit (the wall-clock column aside).
add_test(NAME deck.sph_symplectic_restart_bitwise
         COMMAND bash ${KESTROM_DECKS}/sph/restart_bitwise.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/sph/tank_101.k ${KESTROM_DECKS}/restart)

# The particles' energies in "energy.out": the SPH internal energy is the
# elastic column plus the artificial-viscosity column, the kinetic energy
# the physical kinetic column; both as "sph_part_energy.out" sums them, on
# every row.
add_test(NAME deck.sph_symplectic_energies_in_energy_file
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/tank_101.k $w/; (cd $w && \"$0\" i=tank_101.k >/dev/null); \
paste <(grep -v '#' $w/energy.out) <(grep -v '#' $w/sph_part_energy.out) | awk '\
{ n++; ie = $2 + $22; ke = $8; pie = $(NF - 2); pke = $NF; if (pie > 0) held++; \
  if ((ie - pie) ^ 2 > (1e-4 * pie + 1e-9) ^ 2 || (ke - pke) ^ 2 > (1e-4 * pke + 1e-9) ^ 2) \
    { print \"row \" n \": internal \" ie \" / \" pie \", kinetic \" ke \" / \" pke; bad = 1 } } \
END { if (n < 10 || held < 9) { print n \" rows, \" held \" with internal energy\"; exit 1 } exit bad }'" $<TARGET_FILE:kestrom>)

# ---- Emitters and explosive rows -------------------------------------------------------
# Checked against physics by sph/run_sph_feed_case.py: an emitter feeds a
# stream of mass flux rho v A; a TNT column lit at one end burns at its
# detonation speed with the Chapman-Jouguet pressure order behind the front.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_sph_python ${Python3_EXECUTABLE})
else()
  set(_sph_python python3)
endif()
# The other steps with an emitter pass (6, 1006) feed the same stream; the
# Classic steps (1, 4) and the Solid Nerivald-ALE step (1006) burn the same
# column.
foreach(_run emitter_stream:101 emitter_stream:6 emitter_stream:1006 tnt_column:101
             tnt_column:1 tnt_column:4 tnt_column:1006)
  string(REPLACE ":" ";" _run ${_run})
  list(GET _run 0 _case)
  list(GET _run 1 _f)
  add_test(NAME deck.sph_feed_${_case}_${_f}
           COMMAND ${_sph_python} ${KESTROM_DECKS}/sph/run_sph_feed_case.py $<TARGET_FILE:kestrom>
                   ${_case} ${KESTROM_DECKS}/sph/${_case}.k ${_f})
  set_tests_properties(deck.sph_feed_${_case}_${_f} PROPERTIES TIMEOUT 180)
endforeach()
foreach(_case emitter_stream tnt_column)
  # At 1 and 4 threads: energies, particle energies, particle files and state
  # files byte for byte.
  add_test(NAME deck.sph_symplectic_${_case}_threads_identical
           COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 4; do mkdir -p $w/$t; cp ${KESTROM_DECKS}/sph/${_case}.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=${_case}.k >/dev/null); done; \
n=0; for f in $w/1/energy.out $w/1/sph_part_energy.out $w/1/kestrom_state_sph*.bin $w/1/sph_*.vtu; do \
cmp $f $w/4/\${f##*/}; n=$((n + 1)); done; [ $n -ge 4 ]" $<TARGET_FILE:kestrom>)
endforeach()
# The emitter deck dumped at half time and continued with "d=" at one and four
# threads: the window of the emitter passes travels in the dump, so the
# continued run takes the uninterrupted run's steps bit for bit.
add_test(NAME deck.sph_symplectic_emitter_restart_bitwise
         COMMAND bash ${KESTROM_DECKS}/sph/restart_bitwise.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/sph/emitter_stream.k ${KESTROM_DECKS}/restart)
# A detonation point with no explosive row lights nothing: refused by name.
kestrom_deck(sph_symplectic_detonation_without_charge_refused 2
  --copy ${KESTROM_DECKS}/sph/detonation_no_charge.k
  --expect "^ Error in command \\*DETONATION_POINT at line 29 in file detonation_no_charge\\.k$"
  --expect "^ This command is not available in this version of the solver"
  -- i=detonation_no_charge.k)
