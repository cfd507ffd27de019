# ---- 3-D SPH model build from box fill rows (check runs) --------------------------------
# The particle counts reach the launcher file: lattices, domain walls and
# earlier rows; the refusals and stops name their command.
set(KESTROM_SPH_DECKS ${KESTROM_DECKS}/sph)

# kestrom_sph_count(deck count): a check run that builds `count` particles.
function(kestrom_sph_count deck count)
  kestrom_deck(sph_${deck} 0
    --copy ${KESTROM_SPH_DECKS}/${deck}.k
    --grep kestrom.launcher "^ sph    = ${count} *$"
    -- i=${deck}.k m=4)
endfunction()
kestrom_sph_count(box_1006 1000)
kestrom_sph_count(box_f1 1000)
kestrom_sph_count(domain_one 500)
kestrom_sph_count(domain_two 1000)
kestrom_sph_count(domain_code0 1000)
kestrom_sph_count(overlap 1500)
kestrom_sph_count(overlap_kept 2000)
# A sphere of radius 0.3 at spacing 0.1: the 6 x 6 x 6 lattice keeps 136.
kestrom_sph_count(sphere_row 136)
# Rings of 3, 9, 15, 21 and 28 points in 10 layers.
kestrom_sph_count(pipe_ring 760)
# An emitter of side 2 fills the square lattice from the corner (79 points
# a layer) in both passes: a counting pass of rings would stop the build.
kestrom_sph_count(emitter_pipe 790)

# kestrom_sph_stop(name rc deck context text): a deck stopped with one message.
function(kestrom_sph_stop name rc deck context text)
  kestrom_deck(sph_${name} ${rc}
    --copy ${KESTROM_SPH_DECKS}/${deck}.k
    --expect "^ ${context} in file ${deck}\\.k$"
    --expect "^ ${text}"
    -- i=${deck}.k ${ARGN})
endfunction()
# A normal run of a formulation-1006 water cube reaches its end time.
kestrom_deck(sph_normal_run_box_1006 0
  --copy ${KESTROM_SPH_DECKS}/box_1006.k
  --expect "^ Termination at time  0\\.001$"
  -- i=box_1006.k)
kestrom_sph_stop(two_commands 1 two_sph "Error in command \\*SPH at line 30"
  "Multiple commands not allowed" m=1)
kestrom_sph_stop(bad_formulation 1 bad_formulation "Error in command \\*SPH at line 27"
  "Invalid value" m=1)
kestrom_sph_stop(thin_box 1 thin "Error in command \\*SPH at line 28,1"
  "Invalid node spacing in geometry with ID \\(7\\)" m=1)
kestrom_sph_stop(coarse_sphere 1 sphere_coarse "Error in command \\*SPH at line 20,1"
  "Invalid node spacing in geometry with ID \\(9\\)" m=1)
# A velocity gradient does not act on SPH particles: the command is refused at
# the gradient's field instead of giving the particles no velocity from it.
kestrom_sph_stop(velocity_gradient 1 velocity_gradient
  "Error in command \\*INITIAL_VELOCITY at line 19,6"
  " \\*INITIAL_VELOCITY: the velocity gradient dvx/dx, dvy/dy, dvz/dz does not act" m=1)
kestrom_deck(sph_thin_box_no_particle 1
  --copy ${KESTROM_SPH_DECKS}/thin.k
  --expect "^ SPH module, no particle can be created, aborting$"
  -- i=thin.k m=1)
# A box that spans a whole axis (its minimum equals its maximum there) has no
# finite volume: refused, also under a first card cut short (formulation 1006).
foreach(flat flat_box_short_card flat_box_1006 flat_line_1006)
  kestrom_sph_stop(${flat} 1 ${flat} "Error in command \\*SPH at line 20,1"
    "Invalid node spacing in geometry with ID \\(5\\)" m=1)
endforeach()
# A plane model without fill rows has no particle; the body-of-revolution
# spacings dy = -1 and -2 are refused in a plane model (rows 1 and 2).
kestrom_deck(sph_2d_no_rows 1
  --copy ${KESTROM_SPH_DECKS}/formulation24_no_rows.k
  --expect "^ SPH module, no particle can be created, aborting$"
  -- i=formulation24_no_rows.k m=1)
kestrom_deck(sph_2d_revolution_spacing 2
  --copy ${KESTROM_SPH_DECKS}/formulation24_revolution.k
  --expect "^ Error in command \\*SPH at line 20,4 in file formulation24_revolution\\.k$"
  --expect "^ Error in command \\*SPH at line 21,4 in file formulation24_revolution\\.k$"
  --expect "^ Invalid value \\(-2\\)"
  -- i=formulation24_revolution.k m=1)

# The summary block of the build in the info file: count, smoothing length,
# mass rho0 V and the critical step 0.3 h / ((1 + 1.2 alpha) sqrt(K / rho0)).
kestrom_deck(sph_summary_block 0
  --copy ${KESTROM_SPH_DECKS}/box_1006.k
  --block kestrom.info ${KESTROM_SPH_DECKS}/box_1006_summary.txt
  -- i=box_1006.k m=4)
# A pipe row shorter than one spacing adds nothing and keeps the box's step.
kestrom_deck(sph_short_pipe_keeps_step 0
  --copy ${KESTROM_SPH_DECKS}/short_pipe.k
  --block kestrom.info ${KESTROM_SPH_DECKS}/box_1006_summary.txt
  -- i=short_pipe.k m=4)
kestrom_deck(sph_water_critical_step 0
  --copy ${KESTROM_SPH_DECKS}/water_fine.k
  --grep kestrom.info "^ maximum smoothing length +0\\.016$"
  --grep kestrom.info "^ initial critical time step +2\\.889[34]E-06$"
  -- i=water_fine.k m=4)

# The initial frame with the particles of two overlapping boxes, and of a
# pipe in rings (random turns), is the same byte for byte at 1 and 8 threads.
add_test(NAME deck.sph_frame_threads_identical
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
for d in overlap pipe_ring; do for t in 1 8; do mkdir -p $w/$d-$t; cp ${KESTROM_SPH_DECKS}/$d.k $w/$d-$t/; \
(cd $w/$d-$t && OMP_NUM_THREADS=$t \"$0\" i=$d.k m=6 >/dev/null); done; \
cmp $w/$d-1/kestrom_0000.zek $w/$d-8/kestrom_0000.zek; done" $<TARGET_FILE:kestrom>)

# An SPH state file that ends after its mark stops the set-up, naming the
# command and the file, before any record is read past its end.
kestrom_deck(sph_state_file_cut 1
  --copy ${KESTROM_SPH_DECKS}/state_file.k
  --put state.bin "\\x04\\x00\\x00\\x00\\x40\\x42\\x0f\\x00\\x04\\x00\\x00\\x00"
  --expect "^ Error in command \\*INCLUDE_BINARY at line 30"
  --expect "^ Can not read input"
  --expect "SPH state file state\\.bin: record \"header\" holds no data, 32 expected"
  -- i=state_file.k m=1)
# A state file of one falling particle (part 1) in a check run: the row of
# its part is not generated, and the summary counts the particle and its
# smoothing length.
string(CONCAT _sph_one_particle
  "\\x04\\x00\\x00\\x00\\x40\\x42\\x0f\\x00\\x04\\x00\\x00\\x00\\x20\\x00\\x00\\x00"
  "\\x01\\x00\\x00\\x00\\x8d\\xed\\xb5\\xa0\\xf7\\xc6\\xb0\\x3e\\x03\\x00\\x00\\x00"
  "\\x00\\x00\\x00\\x00\\xcd\\xcc\\xcc\\xcc\\xcc\\xcc\\xf4\\x3f\\x00\\x00\\x00\\x00"
  "\\x20\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x01\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x3f\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x00\\x00\\x00\\x3f\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x3f"
  "\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\xcd\\xcc\\xcc\\x3d\\x04\\x00\\x00\\x00"
  "\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x00\\x00\\x80\\xbf"
  "\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x00\\x00\\x80\\x3f\\x04\\x00\\x00\\x00"
  "\\x04\\x00\\x00\\x00\\x00\\x00\\x7a\\x44\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
  "\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
  "\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x04\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
  "\\x00\\x00\\x00\\x00\\x04\\x00\\x00\\x00"
)
kestrom_deck(sph_state_file_included 0
  --copy ${KESTROM_SPH_DECKS}/state_file.k
  --put state.bin "${_sph_one_particle}"
  --grep kestrom.info "^ number of particles created  1$"
  --grep kestrom.info "^ maximum smoothing length     0\\.1$"
  --grep kestrom.info "^ velocity in z-direction     -1\\.0$"
  -- i=state_file.k m=4)
# Particle files for visualisation are taken by a check run.
kestrom_deck(sph_vtu_output_check 0
  --copy ${KESTROM_SPH_DECKS}/vtu_output.k
  --expect "^ Check run finished"
  -- i=vtu_output.k m=1)
# A second emitter is refused, not ignored; a pipe emitter has sides 1 to 6.
kestrom_sph_stop(two_emitters 1 two_emitters "Error in command \\*SPH_EMITTER at line 21"
  "Multiple commands not allowed" m=1)
kestrom_deck(sph_emitter_side_undefined 1
  --copy ${KESTROM_SPH_DECKS}/emitter_side7.k
  --expect "^ iemitter side is undefined$"
  -- i=emitter_side7.k m=1)
# The 2-D model (formulation 24): a check run builds it in the x-y plane
# (ghosts mirrored across y = 0 with the y-plane switch); its runs are in
# sph_2d.cmake.
kestrom_sph_count(formulation24 100)
kestrom_sph_count(box2d_symmetry 160)
# Its summary: 100 + 60 particles of rho0 dx dy = 10, the step
# 0.3 h / ((1 + 1.2 alpha) sqrt(K / rho0)).
kestrom_deck(sph_2d_summary_block 0
  --copy ${KESTROM_SPH_DECKS}/box2d_symmetry.k
  --block kestrom.info ${KESTROM_SPH_DECKS}/box2d_symmetry_summary.txt
  -- i=box2d_symmetry.k m=4)
kestrom_deck(sph_2d_x_plane_stops 1
  --copy ${KESTROM_SPH_DECKS}/box2d_x_plane.k
  --expect "^ Error only Y symmetry axis to be defined$"
  -- i=box2d_x_plane.k m=1)
kestrom_deck(sph_2d_pipe_two_layers_stops 1
  --copy ${KESTROM_SPH_DECKS}/pipe2d_two_layers.k
  --expect "^ erreur dx1 maillage sph$"
  -- i=pipe2d_two_layers.k m=1)
# A contact entity of *SPH: a check run builds the contact and removes the
# particles inside the block; a normal run reaches its end time.
kestrom_deck(sph_contact_block_check_run 0
  --copy ${KESTROM_SPH_DECKS}/contact_block.k
  --expect "^ Check run finished"
  --grep sph_contact.out "^#\\. Id of the node that penetrates the most"
  -- i=contact_block.k m=4)
kestrom_deck(sph_contact_block_normal_run 0
  --copy ${KESTROM_SPH_DECKS}/contact_block.k
  --expect "^ Termination at time  0\\.001$"
  -- i=contact_block.k)
# An entity type other than 0, 6 and 7: the line, message 11, exit code 2.
kestrom_deck(sph_contact_bad_entity 2
  --copy ${KESTROM_SPH_DECKS}/contact_bad_entity.k
  --expect "^ Error:  Contact not correctly defined in \\*SPH\\.$"
  --expect "^ Invalid entity type \\(3\\)"
  -- i=contact_bad_entity.k m=1)

# A check run releases the SPH solver it built: "sph.info" ends with the timing
# table (once), with log files (m=4) and without (m=1).
foreach(_check 1 4)
  add_test(NAME deck.sph_check_run_timing_table_m${_check}
           COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH_DECKS}/box_1006.k $w/; (cd $w && \"$0\" i=box_1006.k m=${_check} >/dev/null); \
t='[0-9]+\\.[0-9]{3}'; r=\"$t +$t +$t +$t\"; \
printf '%s\\n' '^\\[ SPH TIMING INFO \\]$' '^$' '^  -{68}$' \
'^  MODULE {21}TOTAL {5}COMPUTE {8}SEND {5}RECEIVE$' '^  -{68}$' \"^ SPH +$t$\" \
\"^   Sort +$r$\" \"^   1st integration step +$r$\" \"^   Momentum +$r$\" \
\"^   2nd integration step +$r$\" \"^ Total time +$t$\" '^$' > $w/want; \
[ $(grep -c 'SPH TIMING INFO' $w/sph.info) -eq 1 ]; \
tail -n 12 $w/sph.info > $w/got; [ $(wc -l < $w/got) -eq 12 ]; \
paste -d '\\n' $w/want $w/got | while IFS= read -r p && IFS= read -r l; do \
grep -Eq -- \"$p\" <<<\"$l\" || { echo \"line '$l' does not match $p\"; exit 1; }; done" $<TARGET_FILE:kestrom>)
endforeach()

# Property records and closing steps: boundary commands on a part set and on
# an empty geometry, activation windows and the shifting warning of
# formulation 1006 in a check run; an activation of another entity type on
# a row's geometry ID stops with its line and the error-file record.
kestrom_deck(sph_bc_motion_and_shifting 0
  --copy ${KESTROM_SPH_DECKS}/bc_motion.k
  --count 1 "^ Warning : Shifting disabled for geometry 6$"
  --grep kestrom.launcher "^ sph    = 128 *$"
  --reject "Error in command"
  -- i=bc_motion.k m=4)
kestrom_deck(sph_activation_of_a_part_stops 1
  --copy ${KESTROM_SPH_DECKS}/activation_part.k
  --expect "^ \\*ACTIVATE_ELEMENTS only G entity type supported for SPH$"
  --expect "^ Error in command \\*ACTIVATE_ELEMENT at line 19,2 in file activation_part\\.k$"
  --grep kestrom.err "^#E#ACTIVATE_ELEMENT#activation_part\\.k#19,2#Invalid entity type#"
  -- i=activation_part.k m=1)

# An explosive row in a check run: the JWL equation of state and the
# detonation points of an SPH part are taken; the published TNT set passes
# the CJ check, A raised by 20 % writes the three lines naming the geometry.
kestrom_deck(sph_tnt_row_consistent 0
  --copy ${KESTROM_SPH_DECKS}/tnt.k
  --reject "Inconsistent JWL/CJ|outside the High Explosive|Error in command"
  --grep kestrom.launcher "^ sph    = 1000 *$"
  -- i=tnt.k m=4)
kestrom_deck(sph_tnt_row_raised_a 0
  --copy ${KESTROM_SPH_DECKS}/tnt_raised_a.k
  --count 1 "^ Warning : Inconsistent JWL/CJ parameters for geometry 5$"
  --expect "^  dP\\(jwl-cj\\)/Pcj\\(%\\) = 15\\.2"
  --expect "^  dD\\(jwl-cj\\)/Dcj\\(%\\) = 8\\.1"
  -- i=tnt_raised_a.k m=1)
# A normal run of the same deck (formulation 1006, whose material update
# burns the explosive by its two-phase law) takes both commands: the cube
# lit at the centre of its lower face burns through in 20 us. The kinetic
# energy at the end exceeds 30 % of the detonation energy E0 V = 7 MJ, and
# kinetic plus internal energy stays within 5 % of it (measured +3.8 %,
# gained in the first steps, which are as long as the unburnt charge's
# sound speed allows).
add_test(NAME deck.sph_tnt_row_normal_run_burns
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_SPH_DECKS}/tnt.k $w/; (cd $w && \"$0\" i=tnt.k > run.log); \
grep -q '^ Termination at time  2e-05$' $w/run.log; \
awk '$1 !~ /#/ { e = $3 + $5; k = $5; if (e < 0.95 * 7e6 || e > 1.05 * 7e6) bad++; n++ } \
END { if (n < 5 || bad > 0 || k < 0.3 * 7e6) exit 1 }' $w/sph_part_energy.out" $<TARGET_FILE:kestrom>)

# ---- Solid SPH (formulation 1000) parts the material kernel can update -----------------
# Johnson-Cook and ELASTIC with the default linear equation of state build; a
# material without a Solid SPH model stops the build.
kestrom_sph_count(solid_jc 1000)
kestrom_sph_count(solid_elastic_no_eos 1000)
kestrom_sph_stop(solid_user_material 1 solid_user_material "Error in command \\*SPH at line 18,1"
  "Invalid material type \\(11\\)" m=1)
# The water-entry step: nothing gives it particles or a solver, so its
# command stops a normal and a check run by name.
foreach(_mode normal check)
  set(_args)
  if(_mode STREQUAL "check")
    set(_args m=1)
  endif()
  kestrom_deck(sph_water_entry_refused_${_mode} 2
    --copy ${KESTROM_SPH_DECKS}/water_entry.k
    --expect "^ Error in command \\*SPH_WATER_ENTRY_LAB at line 8 in file water_entry\\.k$"
    --expect "^  The water-entry SPH step has no particles and no solver in this version\\.$"
    -- i=water_entry.k ${_args})
endforeach()
