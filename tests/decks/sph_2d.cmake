# ---- 2-D SPH runs (formulation 24, plane, x-y) ------------------------------------------
set(KESTROM_SPH2D_DECKS ${KESTROM_DECKS}/sph)

# A water block at rest stays exactly at rest: every energy column 0 and the
# mass constant at every ASCII step.
kestrom_deck(sph_2d_block_at_rest 0
  --copy ${KESTROM_SPH2D_DECKS}/formulation24.k
  --expect "^ Termination at time  0\\.001$"
  --grep Energy_levels.out "^#! Total \\[J\\]$"
  --grep Mass.out "^#! Total Mass \\[g\\]$"
  -- i=formulation24.k)
add_test(NAME deck.sph_2d_block_at_rest_exactly
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH2D_DECKS}/formulation24.k $w/; (cd $w && \"$0\" i=formulation24.k >/dev/null); \
awk '$1 !~ /#/ { n++; for (k = 2; k <= 7; k++) if ($k != 0) exit 1 } END { if (n < 10) exit 1 }' \
$w/Energy_levels.out; \
awk '$1 !~ /#/ { n++; if ($2 != 1000) exit 1 } END { if (n < 10) exit 1 }' $w/Mass.out"
         $<TARGET_FILE:kestrom>)

# A Johnson-Cook steel block far below yield (K 160 GPa, G 80 GPa) at 10 m/s onto its mirror
# image across y = 0: the compression front (probe velocity up to half)
# passes the two probes 0.32 m apart at the plane-strain speed
# sqrt((K + 4 G / 3) / rho0) = 5829 m/s (3 %); the model's mass stays
# (1e-6) and the total energy within 2 % of the starting kinetic energy.
add_test(NAME deck.sph_2d_bar_wave_speed_and_balance
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH2D_DECKS}/bar2d.k $w/; (cd $w && \"$0\" i=bar2d.k >/dev/null); \
awk '$1 !~ /#/ { t = $1; s = $2; v = $8; \
  if (s in last && !(s in cross) && last[s] < -5 && v >= -5) \
    cross[s] = lt[s] + (t - lt[s]) * (-5 - last[s]) / (v - last[s]); \
  last[s] = v; lt[s] = t } \
END { c = 0.32 / (cross[2] - cross[1]); printf \"front speed %.1f m/s\\n\", c; \
  if (!(c > 0.97 * 5829 && c < 1.03 * 5829)) exit 1 }' $w/sph_sensor_state.out; \
awk '$1 !~ /#/ { if (n == 0) { k0 = $5; e0 = $7 } d = $7 - e0; if (d < 0) d = -d; \
  if (d > 0.02 * k0) exit 1; n++ } END { if (n < 10 || k0 <= 0) exit 1 }' $w/Energy_levels.out; \
awk '$1 !~ /#/ { if (n == 0) m0 = $2; d = $2 - m0; if (d < 0) d = -d; if (d > 1e-6 * m0) exit 1; n++ } \
END { if (n < 10) exit 1 }' $w/Mass.out" $<TARGET_FILE:kestrom>)

# A Johnson-Cook copper block (Mie-Grueneisen pressure) at 200 m/s onto its
# mirror image: it yields, the mass stays (1e-6) and the total energy stays
# within 2 % of the starting kinetic energy while a third of it turns into
# internal energy; the first row's total (after the first step, at the
# impact) is the starting kinetic energy m 200^2 / 2 within 1e-3.
add_test(NAME deck.sph_2d_copper_impact_balance
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH2D_DECKS}/jc2d_copper.k $w/; (cd $w && \"$0\" i=jc2d_copper.k >/dev/null); \
awk '$1 !~ /#/ { if (n == 0) { k0 = $5; e0 = $7 } d = $7 - e0; if (d < 0) d = -d; \
  if (d > 0.02 * k0) exit 1; k = $5; n++ } END { if (n < 50 || k0 <= 0 || k > 0.8 * k0) exit 1 }' \
$w/Energy_levels.out; \
awk '$1 !~ /#/ { if (n == 0) m0 = $2; d = $2 - m0; if (d < 0) d = -d; if (d > 1e-6 * m0) exit 1; n++ } \
END { if (n < 50) exit 1 }' $w/Mass.out; \
m=$(awk '$1 !~ /#/ { print $2; exit }' $w/Mass.out); \
awk -v m=$m '$1 !~ /#/ { k = 0.5 * m * 200 * 200; d = $7 - k; if (d < 0) d = -d; \
  if (!(k > 0) || d > 1e-3 * k) exit 1; exit }' $w/Energy_levels.out" $<TARGET_FILE:kestrom>)

# The half model with ghosts against its full model (two fill rows of one
# material meeting at y = 0): every energy column of the half equals half the
# full model's within 1e-5 of the starting kinetic energy up to 1e-5 s, and
# the full model's mass is twice the half's.
add_test(NAME deck.sph_2d_copper_half_equals_full
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
mkdir $w/half $w/full; cp ${KESTROM_SPH2D_DECKS}/jc2d_copper.k $w/half/; \
cp ${KESTROM_SPH2D_DECKS}/jc2d_copper_full.k $w/full/; \
(cd $w/half && \"$0\" i=jc2d_copper.k >/dev/null); (cd $w/full && \"$0\" i=jc2d_copper_full.k >/dev/null); \
awk -v tmax=1e-5 -v tol=1e-5 -f ${KESTROM_SPH2D_DECKS}/half_full_levels.awk \
$w/half/Energy_levels.out $w/full/Energy_levels.out; \
paste $w/half/Mass.out $w/full/Mass.out | awk '$1 !~ /#/ && NF == 4 { n++; if ($4 != 2 * $2) exit 1 } \
END { if (n < 50) exit 1 }'" $<TARGET_FILE:kestrom>)

# The same with a gap of 4 mm: no particle starts within the ghosts' reach
# of the plane, so the half model meets its mirror through the images formed
# in the step, in every sum (renormalisation, reference velocity, momentum).
# Up to 10 us after the contact every energy column within 1e-5 of the
# starting kinetic energy (7.6e-6; 6.5e-2 while the renormalisation and the
# reference velocity missed the images), the mass exactly half.
add_test(NAME deck.sph_2d_copper_gap_half_equals_full
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
mkdir $w/half $w/full; cp ${KESTROM_SPH2D_DECKS}/jc2d_copper_gap.k $w/half/; \
cp ${KESTROM_SPH2D_DECKS}/jc2d_copper_gap_full.k $w/full/; \
(cd $w/half && \"$0\" i=jc2d_copper_gap.k >/dev/null); \
(cd $w/full && \"$0\" i=jc2d_copper_gap_full.k >/dev/null); \
awk -v tmax=2.7e-5 -v tol=1e-5 -f ${KESTROM_SPH2D_DECKS}/half_full_levels.awk \
$w/half/Energy_levels.out $w/full/Energy_levels.out; \
paste $w/half/Mass.out $w/full/Mass.out | awk '$1 !~ /#/ && NF == 4 { n++; if ($4 != 2 * $2) exit 1 } \
END { if (n < 100) exit 1 }'" $<TARGET_FILE:kestrom>)

# The part energies of "sph_part_energy.out" (internal, with the viscous
# heating, plus kinetic over every part) stay within 1 % of their first
# total at every ASCII time, in the copper impact (tensile cut-offs in the
# rebound) and in the ceramic impact (two parts).
add_test(NAME deck.sph_2d_part_energy_balance
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for d in jc2d_copper ceramic2d_impact; do mkdir $w/$d; cp ${KESTROM_SPH2D_DECKS}/$d.k $w/$d/; \
(cd $w/$d && \"$0\" i=$d.k >/dev/null); \
awk '$1 !~ /#/ { if (!($1 in e)) t[++n] = $1; e[$1] += $3 + $5 } \
END { if (n < 40) exit 1; for (k = 1; k <= n; k++) { d = e[t[k]] - e[t[1]]; if (d < 0) d = -d; \
  if (!(e[t[1]] > 0) || d > 0.01 * e[t[1]]) exit 1 } }' $w/$d/sph_part_energy.out; done"
         $<TARGET_FILE:kestrom>)

# A 2-D deck at 1 and 4 threads: both files and the last result frame
# byte for byte.
function(sph_2d_threads_identical name deck)
  add_test(NAME ${name}
           COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for t in 1 4; do mkdir -p $w/$t; cp ${KESTROM_SPH2D_DECKS}/${deck}.k $w/$t/; \
(cd $w/$t && OMP_NUM_THREADS=$t \"$0\" i=${deck}.k >/dev/null); done; \
cmp $w/1/Energy_levels.out $w/4/Energy_levels.out; cmp $w/1/Mass.out $w/4/Mass.out; \
f=$(cd $w/1 && ls kestrom_0*.zek | tail -1); cmp $w/1/$f $w/4/$f" $<TARGET_FILE:kestrom>)
endfunction()

# The copper run.
sph_2d_threads_identical(deck.sph_2d_threads_identical jc2d_copper)
# The copper run that meets its mirror through the images formed in the step.
sph_2d_threads_identical(deck.sph_2d_gap_threads_identical jc2d_copper_gap)

# The velocity limit (100 m/s) deletes the block at 150 m/s in the first
# step, and it stays deleted through the result steps: the other block's
# mass only, and no energy of a revived particle.
add_test(NAME deck.sph_2d_velocity_limit_deletion_kept
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH2D_DECKS}/limit2d.k $w/; (cd $w && \"$0\" i=limit2d.k >/dev/null); \
awk '$1 !~ /#/ { n++; if ($2 != 78.5) exit 1 } END { if (n < 5) exit 1 }' $w/Mass.out; \
awk '$1 !~ /#/ { n++; for (k = 2; k <= 7; k++) if ($k != 0) exit 1 } END { if (n < 5) exit 1 }' \
$w/Energy_levels.out" $<TARGET_FILE:kestrom>)

# A ceramic tile (model 20) at rest stays exactly at rest in a normal run.
add_test(NAME deck.sph_2d_ceramic_at_rest
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH2D_DECKS}/ceramic2d.k $w/; (cd $w && \"$0\" i=ceramic2d.k >/dev/null); \
awk '$1 !~ /#/ { n++; for (k = 2; k <= 7; k++) if ($k != 0) exit 1 } END { if (n < 10) exit 1 }' \
$w/Energy_levels.out; \
awk '$1 !~ /#/ { n++; if ($2 != 0.37) exit 1 } END { if (n < 10) exit 1 }' $w/Mass.out"
         $<TARGET_FILE:kestrom>)

# A ceramic tile (model 20 with bulking) hit by a copper projectile at
# 300 m/s: the projectile is slowed (kinetic energy below half), the mass
# stays (1e-6) and the total energy within 1 % of the start's.
add_test(NAME deck.sph_2d_ceramic_impact_balance
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH2D_DECKS}/ceramic2d_impact.k $w/; (cd $w && \"$0\" i=ceramic2d_impact.k >/dev/null); \
awk '$1 !~ /#/ { if (n == 0) { k0 = $5; e0 = $7 } d = $7 - e0; if (d < 0) d = -d; \
  if (d > 0.01 * e0) exit 1; k = $5; n++ } END { if (n < 40 || k0 <= 0 || k > 0.5 * k0) exit 1 }' \
$w/Energy_levels.out; \
awk '$1 !~ /#/ { if (n == 0) m0 = $2; d = $2 - m0; if (d < 0) d = -d; if (d > 1e-6 * m0) exit 1; n++ } \
END { if (n < 40) exit 1 }' $w/Mass.out" $<TARGET_FILE:kestrom>)

# The same impact with the pressure-difference flux (beta 0.5 on both rows)
# run on to 2e-5 s, past the rebound: the internal share stays positive, the
# artificial viscosity gains less than 2 % of the starting energy after
# 1.2e-5 s and the total stays within 0.1 %. (Without that flux the
# stretched tile goes unstable after 1.2e-5 s: the internal share falls to
# -30 kJ while the viscosity rises by 32 kJ.)
add_test(NAME deck.sph_2d_ceramic_impact_late_stable
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
sed -e 's/^1.0e-5$/2.0e-5/' -e 's/^\\([12], [56], 0.0005, 0.0005, 0.0, 0.5\\), 0.0, 0.0$/\\1, 0.5, 0.0/' \
${KESTROM_SPH2D_DECKS}/ceramic2d_impact.k > $w/impact.k; grep -c ', 0.5, 0.5, 0.0$' $w/impact.k | grep -qx 2; \
(cd $w && \"$0\" i=impact.k >/dev/null); \
awk '$1 !~ /#/ { n++; if (n == 1) e0 = $7; if (n > 1 && $2 <= 0) exit 1; \
  if ($1 >= 1.2e-5 && !late) { late = 1; v0 = $6 } v = $6; t = $1; \
  d = $7 - e0; if (d < 0) d = -d; if (d > 1e-3 * e0) exit 1 } \
END { if (n < 90 || t < 1.99e-5 || !late || v - v0 > 0.02 * e0) exit 1 }' $w/Energy_levels.out"
         $<TARGET_FILE:kestrom>)

# The ceramic impact.
sph_2d_threads_identical(deck.sph_2d_ceramic_threads_identical ceramic2d_impact)

# A plane TNT slab (JWL, programmed burn) lit at its end x = 0: the
# pressure front (5 GPa) passes the probes 0.04 m apart at D = 6930 m/s
# (2 %), the mass stays, the energy levels' total stays within 1 % of the
# largest kinetic energy (the chemical energy is in the starting specific
# energy), and so does the part energies' total of internal and kinetic.
add_test(NAME deck.sph_2d_explosive_burn_front
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH2D_DECKS}/tnt2d.k $w/; (cd $w && \"$0\" i=tnt2d.k >/dev/null); \
awk '$1 !~ /#/ { if (!($2 in cross) && $10 >= 5e9) cross[$2] = $1 } \
END { c = 0.04 / (cross[2] - cross[1]); printf \"front speed %.1f m/s\\n\", c; \
  if (!(c > 0.98 * 6930 && c < 1.02 * 6930)) exit 1 }' $w/sph_sensor_state.out; \
awk '$1 !~ /#/ { n++; if (n == 1) e0 = $7; d = $7 - e0; if (d < 0) d = -d; if (d > w) w = d; \
  if ($5 > k) k = $5 } END { if (n < 100 || !(k > 1e6) || w > 0.01 * k) exit 1 }' $w/Energy_levels.out; \
awk '$1 !~ /#/ { n++; if ($2 != 1.63) exit 1 } END { if (n < 100) exit 1 }' $w/Mass.out; \
awk '$1 !~ /#/ { if (!($1 in e)) t[++n] = $1; e[$1] += $3 + $5 } \
END { for (k = 1; k <= n; k++) { d = e[t[k]] - e[t[1]]; if (d < 0) d = -d; \
  if (!(e[t[1]] > 0) || d > 0.01 * e[t[1]]) exit 1 } }' $w/sph_part_energy.out"
         $<TARGET_FILE:kestrom>)

kestrom_deck(sph_2d_ceramic_check_run 0
  --copy ${KESTROM_SPH2D_DECKS}/ceramic2d.k
  --expect "^ Check run finished"
  -- i=ceramic2d.k m=1)
