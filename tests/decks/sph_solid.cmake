# ---- 3-D SPH runs with the Solid SPH step (formulation 1000) ---------------------------
# An elastic steel bar between lateral mirror planes runs at 10 m/s onto a
# mirror wall: it reaches its end time, and its kinetic plus internal energy
# stays within 1 % of the initial kinetic energy 1/2 m v^2 while half of it
# turns into strain energy. Without fragment output it writes no fragment
# table.
kestrom_deck(sph_solid_bar_runs 0
  --copy ${KESTROM_DECKS}/sph/solid_bar.k
  --expect "^ Termination at time  0\\.00014$"
  --file kestrom_state_sph1.bin
  --no-file fragment_lengths.out
  -- i=solid_bar.k)
# With fraglist 2 the run ends with the fragment table: one row, the bar's
# part, its mass rho L W H = 542.59 kg (the lattice's, to 1e-4).
kestrom_deck(sph_solid_bar_fragment_table 0
  --copy ${KESTROM_DECKS}/sph/solid_bar_fragments.k
  --expect "^ Termination at time  0\\.00014$"
  --grep fragment_lengths.out "^        1         1  5\\.42(5[4-9]|6[0-4])[0-9]*E\\+02 "
  -- i=solid_bar_fragments.k)
add_test(NAME deck.sph_solid_bar_energy_balance
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/solid_bar.k $w/; (cd $w && \"$0\" i=solid_bar.k >/dev/null); \
awk '$1 !~ /#/ { if (n == 0) e0 = $3 + $5; e = $3 + $5; k = $5; n++ } \
END { if (n < 10 || e < 0.99 * e0 || e > 1.01 * e0 || k > 0.5 * e0) exit 1 }' $w/sph_part_energy.out"
         $<TARGET_FILE:kestrom>)

# A deck at 1 and `threads` threads: energies and state file byte for byte.
function(sph_solid_threads_test name deck threads)
  add_test(NAME ${name}
           COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 ${threads}; do mkdir -p $w/$t; cp ${KESTROM_DECKS}/sph/${deck}.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=${deck}.k >/dev/null); done; \
cmp $w/1/sph_part_energy.out $w/${threads}/sph_part_energy.out; \
cmp $w/1/kestrom_state_sph1.bin $w/${threads}/kestrom_state_sph1.bin" $<TARGET_FILE:kestrom>)
endfunction()
sph_solid_threads_test(deck.sph_solid_threads_identical solid_bar 8)

# A slender elastic bar hit end-on between mirror planes on all four long
# sides is in uniaxial strain: the front (from the fall of the kinetic energy,
# KE0 (1 - c t / L)) runs at sqrt((K + 4G/3)/rho0) = 5828 m/s within 3 %. The
# same bar without the lateral planes is free to bulge and must not. A thin
# one, two particles across, reaches both planes of each axis and still runs
# at that speed.
foreach(bar confined thin free)
  if(NOT bar STREQUAL free)
    set(inside 1)
  else()
    set(inside 0)
  endif()
  add_test(NAME deck.sph_solid_bar_${bar}_front
           COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/solid_bar_${bar}.k $w/; (cd $w && \"$0\" i=solid_bar_${bar}.k >/dev/null); \
awk -v L=1.2 -v t0=2e-5 -v t1=1.5e-4 -v c=5828.4 -v tol=0.03 -v inside=${inside} \
-f ${KESTROM_DECKS}/sph/front_speed.awk $w/sph_part_energy.out"
           $<TARGET_FILE:kestrom>)
endforeach()

# The confined bar at 1 and 4 threads.
sph_solid_threads_test(deck.sph_solid_bar_confined_threads_identical solid_bar_confined 4)

# Dumped at half time and continued with "d=" at one and four threads: the
# dump carries the last rates, sound speeds and deviators, so the run ends
# as the uninterrupted one bit for bit.
add_test(NAME deck.sph_solid_restart_bitwise
         COMMAND bash ${KESTROM_DECKS}/sph/restart_bitwise.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/sph/solid_bar.k ${KESTROM_DECKS}/restart)

# The Johnson-Cook cube at rest stays at rest: no kinetic or internal energy.
kestrom_deck(sph_solid_jc_at_rest 0
  --copy ${KESTROM_DECKS}/sph/solid_jc.k
  --expect "^ Termination at time  0\\.001$"
  --grep sph_part_energy.out "^  0\\.99665E-03         1  0\\.00000E\\+00  0\\.00000E\\+00  0\\.00000E\\+00$"
  -- i=solid_jc.k)


# Solid SPH has no emitter pass: a deck with an emitter stops naming it.
kestrom_deck(sph_solid_emitter_refused 2
  --copy ${KESTROM_DECKS}/sph/emitter_solid.k
  --expect "^ +SPH formulation 1000 has no emitters\\.$"
  --expect "^ Error in command \\*SPH_EMITTER at line"
  -- i=emitter_solid.k)

# A copper flyer plate at 500 m/s onto a copper target at rest, both 0.3 m
# long, 4 by 4 particles across between lateral mirror planes. By symmetry the shocked material moves at u = 250 m/s, and
# the Hugoniot U = c0 + S u (c0 = sqrt(K / rho0) = 3940 m/s, S 1.49) gives
# the pressure rho0 U u = 9.63 GPa and the density rho0 U / (U - u) =
# 9480 kg/m^3. The probe in the middle of the target, between the shock's
# passage and the return of its reflection from the mirror wall (50-90 us),
# holds both within 5 % and the speed within 2 %.
add_test(NAME deck.sph_solid_flyer_plate_hugoniot
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/solid_flyer.k $w/; (cd $w && \"$0\" i=solid_flyer.k >/dev/null); \
awk '$1 !~ /#/ && $1 >= 5.0e-5 && $1 <= 9.0e-5 { p += $10; r += $16; u += $7; n++ } \
END { p /= n; r /= n; u /= n; printf \"pressure %.4g Pa, density %.5g kg/m3, speed %.4g m/s\\n\", p, r, u; \
  if (n < 20 || p < 0.95 * 9.63e9 || p > 1.05 * 9.63e9 || r < 0.95 * 9480 || r > 1.05 * 9480 \
      || u > -0.98 * 250 || u < -1.02 * 250) exit 1 }' $w/sph_sensor_state.out" $<TARGET_FILE:kestrom>)
