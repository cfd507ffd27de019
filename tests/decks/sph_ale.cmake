# ---- 3-D SPH runs with the Solid Nerivald-ALE step (formulation 1006) ------------------
# A deck run at 1 and 4 threads writes its energies, probes and state file
# byte for byte alike.
function(ale_threads_identical name deck)
  add_test(NAME deck.${name}
           COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 4; do mkdir -p $w/$t; cp ${KESTROM_DECKS}/sph/${deck}.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=${deck}.k >/dev/null); done; \
cmp $w/1/sph_part_energy.out $w/4/sph_part_energy.out; \
cmp $w/1/sph_sensor_state.out $w/4/sph_sensor_state.out; \
cmp $w/1/kestrom_state_sph1.bin $w/4/kestrom_state_sph1.bin" $<TARGET_FILE:kestrom>)
endfunction()

# An elastic steel bar between lateral mirror planes runs at 10 m/s onto a
# mirror wall. The compression front (where the probe velocity has fallen to
# half) passes the two probes 0.32 m apart at sqrt((K + 4 G / 3) / rho0) =
# 5829 m/s (3 %); behind it the near probe's pressure is K v / c = 274.5 MPa
# (5 %, the mean over the probe's ringing from 85 us on).
kestrom_deck(sph_ale_bar_runs 0
  --copy ${KESTROM_DECKS}/sph/ale_bar.k
  --expect "^ Termination at time  0\\.00014$"
  --file kestrom_state_sph1.bin
  -- i=ale_bar.k)
add_test(NAME deck.sph_ale_bar_wave_speed
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/ale_bar.k $w/; (cd $w && \"$0\" i=ale_bar.k >/dev/null); \
awk '$1 !~ /#/ { t = $1; s = $2; v = $7; \
  if (s in last && !(s in cross) && last[s] < -5 && v >= -5) \
    cross[s] = lt[s] + (t - lt[s]) * (-5 - last[s]) / (v - last[s]); \
  last[s] = v; lt[s] = t; \
  if (s == 1 && t >= 8.5e-5) { p += $10; n++ } } \
END { c = 0.32 / (cross[2] - cross[1]); p /= n; \
  printf \"front speed %.1f m/s, pressure %.4g Pa\\n\", c, p; \
  if (c < 0.97 * 5829 || c > 1.03 * 5829 || p < 0.95 * 274.5e6 || p > 1.05 * 274.5e6) exit 1 }' \
$w/sph_sensor_state.out" $<TARGET_FILE:kestrom>)
# Kinetic plus internal energy stays within 1 % of its start while most of
# the kinetic energy turns into strain energy.
add_test(NAME deck.sph_ale_bar_energy_balance
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/ale_bar.k $w/; (cd $w && \"$0\" i=ale_bar.k >/dev/null); \
awk '$1 !~ /#/ { if (n == 0) e0 = $3 + $5; e = $3 + $5; k = $5; n++ } \
END { if (n < 10 || e < 0.99 * e0 || e > 1.01 * e0 || k > 0.5 * e0) exit 1 }' $w/sph_part_energy.out"
         $<TARGET_FILE:kestrom>)
# The same run at 1 and 4 threads: energies, probes and state file byte for
# byte.
ale_threads_identical(sph_ale_threads_identical ale_bar)
# A Johnson-Cook copper bar (Mie-Grueneisen, K 129 GPa, G 46 GPa) between
# lateral mirror planes onto a mirror wall. At 2 m/s it stays elastic: the
# front (the probe velocity at half) passes the probes 0.2 m apart at
# sqrt((K + 4 G / 3) / rho0) = 4623 m/s (3 %).
add_test(NAME deck.sph_ale_jc_bar_elastic_front
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
sed 's/^6, 1, -200.0,/6, 1, -2.0,/' ${KESTROM_DECKS}/sph/ale_jc_bar.k > $w/ale_jc_bar.k; \
(cd $w && \"$0\" i=ale_jc_bar.k >/dev/null); \
awk '$1 !~ /#/ { t = $1; s = $2; v = $7; \
  if (s in last && !(s in cross) && last[s] < -1 && v >= -1) \
    cross[s] = lt[s] + (t - lt[s]) * (-1 - last[s]) / (v - last[s]); \
  last[s] = v; lt[s] = t } \
END { c = 0.2 / (cross[2] - cross[1]); printf \"front speed %.1f m/s\\n\", c; \
  if (c < 0.97 * 4623 || c > 1.03 * 4623) exit 1 }' $w/sph_sensor_state.out" $<TARGET_FILE:kestrom>)
# At 200 m/s it yields: behind the shock the near probe's pressure is the
# Hugoniot's rho0 (c0 + s u) u = 7.33 GPa (5 %, c0 = sqrt(K / rho0), u the
# impact speed, mean from 85 us on), and kinetic plus internal energy stays
# within 2 % of the start's kinetic energy.
add_test(NAME deck.sph_ale_jc_bar_plastic_impact
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/ale_jc_bar.k $w/; (cd $w && \"$0\" i=ale_jc_bar.k >/dev/null); \
awk '$1 !~ /#/ { if ($2 == 1 && $1 >= 8.5e-5) { p += $10; n++ } } \
END { p /= n; printf \"pressure %.4g Pa\\n\", p; if (n < 5 || p < 0.95 * 7.33e9 || p > 1.05 * 7.33e9) exit 1 }' \
$w/sph_sensor_state.out; \
awk '$1 !~ /#/ { if (n == 0) { e0 = $3 + $5; k0 = $5 } e = $3 + $5; k = $5; \
  d = e - e0; if (d < 0) d = -d; if (d > 0.02 * k0) bad++; n++ } \
END { if (n < 10 || bad > 0 || k > 0.5 * k0) exit 1 }' $w/sph_part_energy.out" $<TARGET_FILE:kestrom>)
# The plastic impact at 1 and 4 threads: energies, probes and state file
# byte for byte.
ale_threads_identical(sph_ale_jc_bar_threads_identical ale_jc_bar)
# The same bar started 30 mm off the wall (its first layer 40 mm, beyond the
# reach of the wall's images): it flies free with its kinetic energy
# unchanged and no internal energy for the first 30 us, then hits; kinetic
# plus internal energy stays within 2 % of the start's kinetic energy
# (measured 1e-4) while the impact takes more than 30 % of it.
add_test(NAME deck.sph_ale_jc_bar_impact_after_a_gap
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
sed -e 's/^0.0, 0.0, 0.0, 0.6, 0.08, 0.08$/0.03, 0.0, 0.0, 0.63, 0.08, 0.08/' -e 's/^1.2e-4$/1.6e-4/' \
${KESTROM_DECKS}/sph/ale_jc_bar.k > $w/gap.k; cmp -s $w/gap.k ${KESTROM_DECKS}/sph/ale_jc_bar.k && exit 1; \
(cd $w && \"$0\" i=gap.k >/dev/null); \
awk '$1 !~ /#/ { if (n == 0) { e0 = $3 + $5; k0 = $5 } e = $3 + $5; k = $5; \
  if ($1 < 3e-5 && ($3 != 0 || $5 != k0)) free++; \
  d = e - e0; if (d < 0) d = -d; if (d > 0.02 * k0) bad++; n++ } \
END { if (n < 10 || free > 0 || bad > 0 || k > 0.7 * k0) exit 1 }' $w/sph_part_energy.out" $<TARGET_FILE:kestrom>)
# The plastic impact dumped at 60 us and continued with "d=" from the dump:
# the solver is re-created as the Solid Nerivald-ALE step it was, and the
# continued run's energies, probes and energy.out equal the uninterrupted
# run's byte for byte.
add_test(NAME deck.sph_ale_jc_bar_restart_bitwise
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
mkdir -p $w/whole $w/cont; cp ${KESTROM_DECKS}/sph/ale_jc_bar.k $w/whole/; \
(cd $w/whole && \"$0\" i=ale_jc_bar.k >/dev/null); \
cp $w/whole/kestrom_database1.bin $w/whole/kestrom_database1.dat $w/cont/; \
(cd $w/cont && \"$0\" d=kestrom_database1.bin >/dev/null); \
for f in sph_part_energy.out sph_sensor_state.out energy.out; do cmp $w/whole/$f $w/cont/$f; done"
         $<TARGET_FILE:kestrom>)
# A column of reactive explosive (model 12, the unreacted solid with a
# 50 MPa strength) runs at 500 m/s onto a mirror wall. The impact pressure
# ignites it and the burn runs through: over the whole column the mean von
# Mises stress and plastic strain, non-zero while unreacted, are 0 at the end
# (the products carry no deviator, so F = 1 everywhere). Kinetic plus
# internal energy stays constant within 2 % of the largest kinetic energy
# (the products' expansion multiplies the kinetic energy 18-fold).
add_test(NAME deck.sph_ale_charge_burns_through
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/ale_charge.k $w/; (cd $w && \"$0\" i=ale_charge.k >/dev/null); \
awk '$1 !~ /#/ && $2 == 1 { if ($12 > vm) vm = $12; last_vm = $12; last_ep = $11; n++ } \
END { if (n < 10 || vm <= 0 || last_vm != 0 || last_ep != 0) exit 1 }' $w/sph_sensor_state.out; \
awk 'BEGIN { n = 0 } $1 !~ /#/ { e[n] = $3 + $5; if ($5 > k) k = $5; n++ } \
END { for (i = 0; i < n; i++) { d = e[i] - e[0]; if (d < 0) d = -d; if (d > 0.02 * k) exit 1 } \
  if (n < 10 || k < 10 * (e[0])) exit 1 }' $w/sph_part_energy.out" $<TARGET_FILE:kestrom>)
ale_threads_identical(sph_ale_charge_threads_identical ale_charge)
# A column of Lee-Tarver explosive (model 46, a 50 MPa unreacted strength)
# runs at 500 m/s onto a mirror wall. The impact compression ignites it and
# the growth term burns it through: the mean von Mises stress of the column,
# non-zero while unreacted, is 0 at the end (S carries the factor 1 - F),
# and no phase split is left without a solution. Kinetic plus internal
# energy stays constant within 2 % of the largest kinetic energy, which the
# products' expansion raises more than fivefold. The card's specific heats
# reach the temperature forms per unit volume: before the reaction reaches
# it, the far end rests at 298 K with the pressure of its constants,
# A e^-R1 + B e^-R2 + omega rho0 Cv_u T0 = -25 kPa, within 0.1 % of the
# thermal term (6.6e8 Pa; without rho0 it would be -1.6 GPa).
add_test(NAME deck.sph_ale_lee_tarver_burns_through
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/ale_lee_tarver.k $w/; (cd $w && \"$0\" i=ale_lee_tarver.k >$w/log); \
if grep -q 'acv=bcv=' $w/log; then exit 1; fi; \
awk '$1 !~ /#/ && $2 == 2 && $1 < 4e-6 { p = $10 + 24657; if (p < 0) p = -p; \
  if (p > 6.6e5 || $13 != 298) exit 1; n++ } END { if (n < 3) exit 1 }' $w/sph_sensor_state.out; \
awk '$1 !~ /#/ && $2 == 1 { if ($12 > vm) vm = $12; last_vm = $12; n++ } \
END { if (n < 10 || vm <= 0 || last_vm != 0) exit 1 }' $w/sph_sensor_state.out; \
awk 'BEGIN { n = 0 } $1 !~ /#/ { e[n] = $3 + $5; if (n == 0) k0 = $5; if ($5 > k) k = $5; n++ } \
END { for (i = 0; i < n; i++) { d = e[i] - e[0]; if (d < 0) d = -d; if (d > 0.02 * k) exit 1 } \
  if (n < 10 || k < 5 * k0) exit 1 }' $w/sph_part_energy.out" $<TARGET_FILE:kestrom>)
ale_threads_identical(sph_ale_lee_tarver_threads_identical ale_lee_tarver)
# The Lee-Tarver phases of formulation 1006 need both specific heats of card
# 6: without the card, or with Cv_u = 0, the row is refused by name.
foreach(_case "no_card_6|/^526.3, 1308.95, 1100.0$/d" "cv_u_zero|s/^526.3, 1308.95,/526.3, 0.0,/")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _name)
  list(GET _case 1 _edit)
  add_test(NAME deck.sph_ale_lee_tarver_refused_${_name}
           COMMAND bash -c "w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
sed '${_edit}' ${KESTROM_DECKS}/sph/ale_lee_tarver.k >$w/d.k; cmp -s $w/d.k ${KESTROM_DECKS}/sph/ale_lee_tarver.k && exit 1; \
(cd $w && \"$0\" i=d.k >$w/log); rc=$?; [ $rc -eq 1 ] || exit 1; \
grep -q '^ SPH formulation 1006 needs the heat capacities Cv_r and Cv_u of [*]MAT_LEE_TARVER (card 6) for part 1$' $w/log"
           $<TARGET_FILE:kestrom>)
endforeach()
# Two free blocks of water run into each other at 2 m/s (with
# shear velocities), about 1,000 steps: the mean velocity of all particles
# (momentum over mass) stays (0, 0.1, -0.15) m/s to round-off, and kinetic
# plus internal energy within 1 % of its start.
add_test(NAME deck.sph_ale_cluster_conservation
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/ale_cluster.k $w/; (cd $w && \"$0\" i=ale_cluster.k >/dev/null); \
awk '$1 !~ /#/ { n++; d = $7; if (d < 0) d = -d; if (d > 1e-6 || $8 < 0.1 - 1e-6 || $8 > 0.1 + 1e-6 \
  || $9 < -0.15 - 1e-6 || $9 > -0.15 + 1e-6) bad++ } END { if (n < 100 || bad > 0) exit 1 }' \
$w/sph_sensor_state.out; \
awk '$1 !~ /#/ { if (n == 0) e0 = $3 + $5; e = $3 + $5; if (e < 0.99 * e0 || e > 1.01 * e0) bad++; n++ } \
END { if (n < 100 || bad > 0) exit 1 }' $w/sph_part_energy.out" $<TARGET_FILE:kestrom>)

# ---- 3-D SPH runs with the Nerivald-ALE step (formulation 6) ----------------------------
# A tank of water between mirror walls runs to its end time and writes its
# energies and its SPH state file; 1 and 8 threads give the same files byte
# for byte.
kestrom_deck(sph_nerivald_tank_runs 0
  --copy ${KESTROM_DECKS}/sph/tank_6.k
  --expect "^ Termination at time  0\\.1$"
  --file energy.out
  --file kestrom_state_sph1.bin
  --grep kestrom.info "^ number of particles created +768$"
  -- i=tank_6.k)
add_test(NAME deck.sph_nerivald_threads_identical
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 8; do mkdir -p $w/$t; cp ${KESTROM_DECKS}/sph/tank_6.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=tank_6.k >/dev/null); done; \
cmp $w/1/energy.out $w/8/energy.out; cmp $w/1/kestrom_state_sph1.bin $w/8/kestrom_state_sph1.bin" $<TARGET_FILE:kestrom>)

# Dumped at half time and continued with "d=": the continued run is not yet
# bitwise (the dump carries the solver's last rates, but not every value the
# Nerivald-ALE step hands on); its final internal and kinetic energies stay
# within 1 % of the uninterrupted run's.
add_test(NAME deck.sph_nerivald_restart_close
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
mkdir -p $w/whole $w/cont; cp ${KESTROM_DECKS}/sph/tank_6.k $w/whole/; \
(cd $w/whole && \"$0\" i=tank_6.k >/dev/null); \
cp $w/whole/kestrom_database1.bin $w/whole/kestrom_database1.dat $w/cont/; \
(cd $w/cont && \"$0\" d=kestrom_database1.bin >/dev/null); \
paste <(tail -1 $w/whole/energy.out) <(tail -1 $w/cont/energy.out) | \
awk -f ${KESTROM_DECKS}/sph/energies_within_1_percent.awk"
         $<TARGET_FILE:kestrom>)
# The still-water tank (model 8, the linear law, mirror floor and walls,
# gravity ramped over five periods of the column and then held,
# c0 = 10 sqrt(2 g H)): once gravity holds, the mean pressure around
# mid-depth stays at rho0 g d = 735.75 Pa (d = 0.075 m) within 5 %.
add_test(NAME deck.sph_ale_still_tank_hydrostatic
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/ale_still_tank.k $w/; (cd $w && \"$0\" i=ale_still_tank.k >/dev/null); \
awk '$1 !~ /#/ && $2 == 1 && $1 >= 0.2 { d = $3 / 735.75 - 1; if (d < 0) d = -d; if (d > 0.05) bad++; n++ } \
END { if (n < 10 || bad > 0) exit 1 }' $w/sph_sensor_pressure.out" $<TARGET_FILE:kestrom>)
set_tests_properties(deck.sph_ale_still_tank_hydrostatic PROPERTIES ENVIRONMENT OMP_NUM_THREADS=2)
