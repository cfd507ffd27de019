# The example decks as an engineer runs them, checked against physics: a
# coarse, free-edged copy of the plate perforation (momentum, energy,
# contact penetration, the projectile through the plate, one result for one
# and four threads) and a coarse copy of the blast plate (a plastic dent away
# from the charge, energy, one result for one and four threads).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ex_python ${Python3_EXECUTABLE})
else()
  set(_ex_python python3)
endif()
add_test(NAME deck.example_plate_perforation
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_perforation.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/plate_perforation.py)
if(KESTROM_SANITIZE)
  set_tests_properties(deck.example_plate_perforation PROPERTIES TIMEOUT 1800)
else()
  set_tests_properties(deck.example_plate_perforation PROPERTIES TIMEOUT 300)
endif()
# The same copy with the automatic penalty stiffness: the energy balance and
# the residual velocity as with the example's own.
add_test(NAME deck.example_plate_perforation_penalty
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_perforation_penalty.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/plate_perforation.py)
if(KESTROM_SANITIZE)
  set_tests_properties(deck.example_plate_perforation_penalty PROPERTIES TIMEOUT 3600)
else()
  set_tests_properties(deck.example_plate_perforation_penalty PROPERTIES TIMEOUT 900)
endif()
add_test(NAME deck.example_blast_plate
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_blast_plate.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/blast_plate.py)
if(KESTROM_SANITIZE)
  set_tests_properties(deck.example_blast_plate PROPERTIES TIMEOUT 2400)
else()
  set_tests_properties(deck.example_blast_plate PROPERTIES TIMEOUT 400)
endif()
# The reinforced-concrete beam in four-point bending below cracking: its
# bonded bars strain with the concrete and carry the stress of the
# transformed section under the constant moment.
add_test(NAME deck.example_rc_beam
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_rc_beam.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/rc_beam.py)
set_tests_properties(deck.example_rc_beam PROPERTIES TIMEOUT 600
                     ENVIRONMENT "OMP_WAIT_POLICY=passive")
# The Taylor bar example itself (2,160 elements, 80 us) on 1, 4 and 8 threads:
# every history file and frame alike, the final length and radius within
# 1e-4 relative of the recorded ones, the energy balance within 0.05 % of the
# impact energy.
add_test(NAME deck.example_taylor_bar_conditions
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_taylor_example.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py)
if(KESTROM_SANITIZE)
  set_tests_properties(deck.example_taylor_bar_conditions PROPERTIES TIMEOUT 3600)
else()
  set_tests_properties(deck.example_taylor_bar_conditions PROPERTIES TIMEOUT 900)
endif()
# Coarse copies of the plate perforation, the blast plate and the Taylor bar
# example, each dumped at half its end time (the perforation mid-penetration
# with elements eroding) and continued with "d=", end bitwise where the
# uninterrupted runs end.
foreach(_ex_case
    "plate_perforation|1.0e-5, 1.0e-6|2.5e-5|node.out,part.out,energy.out,contact.out|plate_perforation.py|400;12;3;free"
    "blast_plate|1.0, 2.0e-6|4.0e-4|node.out,part.out,energy.out|blast_plate.py|1.0;15;2;0.8e-3"
    "taylor_bar|1.0e-5, 1.0e-6|4.0e-5|node.out,part.out,energy.out|taylor_bar.py|3;2;36")
  string(REPLACE "|" ";" _ex_fields "${_ex_case}")
  list(GET _ex_fields 0 _ex_name)
  list(GET _ex_fields 1 _ex_card)
  list(GET _ex_fields 2 _ex_dump)
  list(GET _ex_fields 3 _ex_files)
  list(GET _ex_fields 4 _ex_generator)
  list(SUBLIST _ex_fields 5 -1 _ex_args)
  add_test(NAME deck.example_${_ex_name}_restart
           COMMAND ${KESTROM_DECKS}/examples/check_example_restart.sh $<TARGET_FILE:kestrom>
                   "${_ex_card}" ${_ex_dump} ${_ex_files}
                   ${PROJECT_SOURCE_DIR}/examples/${_ex_generator} ${_ex_args})
  set_tests_properties(deck.example_${_ex_name}_restart PROPERTIES TIMEOUT 900)
endforeach()
# Until the first stress wave from a loaded patch reaches the blast plate's
# clamped edges, its momentum is the time integral of the applied face force.
add_test(NAME deck.example_blast_plate_impulse
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_blast_impulse.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/blast_plate.py)
set_tests_properties(deck.example_blast_plate_impulse PROPERTIES TIMEOUT 300)
# The spot-welded lap joint struck by a rigid impactor: energy balance, the
# welds failing after the first touch within the weld law's forces and
# energies, the last frame's weld damages; one result at one and four
# threads; dumped after the first failure and continued with "d=", bitwise.
# Released at its held end: the momentum of impactor and sheets is kept.
# The bolted variant: the preload s0 A in the bolt and between the sheets
# before the impact, the bolt failing and eroding, the energy balance, the
# bolt block of its keyword restart and that block read back (the tie keeps
# the preload), threads and continuation as above.
# The sanitizer build runs one run of each, the welded ones on 4 mm cells.
# Every mesh the generator writes keeps the sheets' length and overlap.
if(KESTROM_SANITIZE)
  set(_lap_cases geometry welded_coarse free_coarse bolted_single)
else()
  set(_lap_cases geometry welded free bolted)
endif()
foreach(_lap_case ${_lap_cases})
  add_test(NAME deck.example_spot_weld_lap_${_lap_case}
           COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_spot_weld_lap.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/spot_weld_lap.py
                   ${_lap_case})
  if(KESTROM_SANITIZE)
    set_tests_properties(deck.example_spot_weld_lap_${_lap_case} PROPERTIES TIMEOUT 14400)
  else()
    set_tests_properties(deck.example_spot_weld_lap_${_lap_case} PROPERTIES TIMEOUT 900)
  endif()
endforeach()
# The reinforced-concrete slab on a coarse copy: struck by the projectile,
# the energy balance, the bars yielding under the impact point within their
# hardening curve, the projectile's residual velocity; one result at one and
# eight threads; dumped at half the end time and continued with "d=",
# bitwise. Under the air blast: the slab deflects away from the charge, its
# momentum follows the blast force's integral until the supports feel the
# load, and the liner delaminates within the energies of its bond; with
# MAT_CONCRETE_2021 the blast run keeps its energy balance.
foreach(_rc_case projectile blast blast_concrete2021)
  add_test(NAME deck.example_rc_slab_${_rc_case}
           COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_rc_slab.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/rc_slab.py ${_rc_case})
  set_tests_properties(deck.example_rc_slab_${_rc_case} PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
# The particle blast example on coarse copies (3,000 particles, 10 x 10 x 2
# plate elements, 0.3 ms): the held plate's impulse against the empirical
# reflected impulse over its face, nothing on it before the shock can
# arrive, no in-plane load, the last frame's particles and plate nodes; the
# free plate's momentum and energy balance with what left through the open
# faces counted; the buried charge's larger impulse with no soil through the
# plate; every ".out" and frame file alike at 1 and 8 threads (held, buried,
# LOAD_AIR_BLAST); the example's own decks (10,000 particles) as long tests.
foreach(_pb_case held free buried threads_buried threads_air_blast)
  add_test(NAME deck.example_particle_blast_plate_${_pb_case}
           COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_particle_blast_plate.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/particle_blast_plate.py
                   ${_pb_case})
  if(KESTROM_SANITIZE)
    set_tests_properties(deck.example_particle_blast_plate_${_pb_case} PROPERTIES TIMEOUT 7200
                         ENVIRONMENT "OMP_WAIT_POLICY=passive")
  else()
    set_tests_properties(deck.example_particle_blast_plate_${_pb_case} PROPERTIES TIMEOUT 900
                         ENVIRONMENT "OMP_WAIT_POLICY=passive")
  endif()
  add_test(NAME deck.example_particle_blast_plate_${_pb_case}_long
           COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_particle_blast_plate.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/particle_blast_plate.py
                   ${_pb_case}_long)
  set_tests_properties(deck.example_particle_blast_plate_${_pb_case}_long PROPERTIES
                       TIMEOUT 14400 LABELS "long" ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
# The held plate's impulse at 2,500, 10,000 and 40,000 particles (the
# example's own deck otherwise): the two finest within 5 % of each other.
add_test(NAME deck.example_particle_blast_plate_convergence_long
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_particle_blast_plate.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/particle_blast_plate.py
                 convergence_long)
set_tests_properties(deck.example_particle_blast_plate_convergence_long PROPERTIES
                     TIMEOUT 14400 LABELS "long" ENVIRONMENT "OMP_WAIT_POLICY=passive")
# Each of the three runs (coarse copies) dumped at half its end time and
# continued with "d=" ends bitwise where the uninterrupted run ends:
# particles, plate and histories.
set(_pb_coarse --charge 0.1 --standoff 0.25 --particles 3000 --across 10 --end 3.0e-4
               --output 5.0e-6 --frames 1.0e-4)
foreach(_pb_variant held buried air_blast)
  set(_pb_args ${_pb_coarse})
  set(_pb_files node.out,part.out,energy.out)
  if(_pb_variant STREQUAL "buried")
    list(APPEND _pb_args --buried)
  elseif(_pb_variant STREQUAL "air_blast")
    list(APPEND _pb_args --air-blast)
  endif()
  if(NOT _pb_variant STREQUAL "air_blast")
    set(_pb_files ${_pb_files},particle_domain.out,particle_contact.out,particle_sub_domain.out)
  endif()
  add_test(NAME deck.example_particle_blast_plate_${_pb_variant}_restart
           COMMAND ${KESTROM_DECKS}/examples/check_example_restart.sh $<TARGET_FILE:kestrom>
                   "1.0000e-04, 5.0000e-06" 1.5e-4 ${_pb_files}
                   ${PROJECT_SOURCE_DIR}/examples/particle_blast_plate.py ${_pb_args})
  set_tests_properties(deck.example_particle_blast_plate_${_pb_variant}_restart PROPERTIES
                       TIMEOUT 900 ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
# The README's figures for the particle examples, from their own decks: the
# free-air impulse, dent and its time, the buried charge's impulse and the
# soil's share of it.
add_test(NAME deck.example_particle_readme_figures_long
         COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_readme_particle_figures.py
                 $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/particle_blast_plate.py)
set_tests_properties(deck.example_particle_readme_figures_long PROPERTIES
                     TIMEOUT 3600 LABELS "long" ENVIRONMENT "OMP_WAIT_POLICY=passive")
# The vulnerable area example (examples/vulnerable_area.py) on coarse copies
# (8 x 3 views, 16 x 16 trajectories): every trajectory against the rays of
# the box's plates (reached or not, D = C / sum(K L G) in the VAA form,
# Q = T / sum(K L G) in the VULNERABLE form, within two steps of path per
# plate), the rows of "va.out" from the records of the result database, the
# hit points and layers; with a constant gap curve; the probe disc against
# the single point; a GPU command leaving "va.out" alone; the rim faces of
# "vaa_edge_face_set.k" against the mesh; 1 and 8 threads
# alike. The example's own decks (36 x 3 views, 40 x 40) as long tests.
foreach(_va_case vaa vaa_gap vulnerable disc gpu edges threads_vaa threads_vulnerable
                 vaa_long vulnerable_long)
  add_test(NAME deck.example_vulnerable_area_${_va_case}
           COMMAND ${_ex_python} ${KESTROM_DECKS}/examples/check_vulnerable_area.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/vulnerable_area.py
                   ${_va_case})
  if(_va_case MATCHES "_long$")
    set_tests_properties(deck.example_vulnerable_area_${_va_case} PROPERTIES TIMEOUT 3600
                         LABELS "long" ENVIRONMENT "OMP_WAIT_POLICY=passive")
  elseif(KESTROM_SANITIZE)
    set_tests_properties(deck.example_vulnerable_area_${_va_case} PROPERTIES TIMEOUT 3600
                         ENVIRONMENT "OMP_WAIT_POLICY=passive")
  else()
    set_tests_properties(deck.example_vulnerable_area_${_va_case} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "OMP_WAIT_POLICY=passive")
  endif()
endforeach()
# Every other example deck is its generator's default output, so its "$"
# lines follow the keyword reference after a field is added.
foreach(_ex blast_plate cfd_blast_plate particle_blast_plate plate_perforation
            python_taylor_bar rc_beam rc_slab slab_impact spot_weld_lap taylor_bar
            vulnerable_area)
  add_test(NAME deck.example_${_ex}_deck_current
           COMMAND bash -c "cd \"$(dirname \"$1\")\" && cmp <(\"$0\" \"$1.py\") \"$1.k\"" ${_ex_python}
                   ${PROJECT_SOURCE_DIR}/examples/${_ex})
endforeach()
