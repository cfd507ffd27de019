# ---- Paired loads: force interaction ----------------------------------------------------
set(_pl ${KESTROM_DECKS}/paired_loads)

# Two cubes pushed apart by 1 N: the title table and header of
# "force_interact.out" byte for byte, rows of |F| = Fr = 1 along -x (the
# left cube is side 1), and equal and opposite momenta F t of the cubes at
# the row's time.
kestrom_deck(paired_loads_interaction_pushes_apart 0
  --copy ${_pl}/two_cubes.k
  --expect "^ Termination at time "
  --block force_interact.out ${_pl}/force_interact_header.txt
  --grep force_interact.out "^ 0\\.000000E\\+00 +5 -0\\.10000E\\+01 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.10000E\\+01 +0\\.10000E\\+01$"
  --grep part.out "^ 0\\.998164E-04 +1 .* -0\\.99816E-04 "
  --grep part.out "^ 0\\.998164E-04 +2 .*  0\\.99816E-04 "
  --no-file kestrom.err
  -- i=two_cubes.k)
# Volume switch 0: the curve is a force per volume, V = 1e-6 m3.
kestrom_deck(paired_loads_interaction_per_volume 0
  --copy ${_pl}/two_cubes_volume.k
  --grep force_interact.out "^ 0\\.000000E\\+00 +5 -0\\.10000E-05 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.10000E-05 +0\\.10000E-05$"
  -- i=two_cubes_volume.k)
# Mode 2 pairs nothing: rows of zeros, no motion.
kestrom_deck(paired_loads_interaction_mode_2 0
  --copy ${_pl}/two_cubes_mode2.k
  --grep force_interact.out "^ 0\\.998164E-04 +5( +0\\.00000E\\+00){5}$"
  -- i=two_cubes_mode2.k)
# A force of 25 dist: 0.5 N at 2 cm, growing as the cubes move apart.
kestrom_deck(paired_loads_interaction_distance_function 0
  --copy ${_pl}/two_cubes_distance.k
  --grep force_interact.out "^ 0\\.000000E\\+00 +5 -0\\.50000E\\+00 .* 0\\.50000E\\+00 +0\\.50000E\\+00$"
  --grep force_interact.out "^ 0\\.998164E-04 +5 -0\\.50002E\\+00 "
  --grep part.out "^ 0\\.998164E-04 +1 .* -0\\.49[0-9]{3}E-04 "
  --grep part.out "^ 0\\.998164E-04 +2 .*  0\\.49[0-9]{3}E-04 "
  -- i=two_cubes_distance.k)
# Centre-line mode on two parallel bars of four cubes: four pairs of 1 N
# across the gap along y.
kestrom_deck(paired_loads_interaction_centre_lines 0
  --copy ${_pl}/parallel_bars.k
  --grep force_interact.out "^ 0\\.000000E\\+00 +5 +0\\.00000E\\+00 -0\\.40000E\\+01 +0\\.00000E\\+00 +0\\.40000E\\+01 +0\\.40000E\\+01$"
  -- i=parallel_bars.k)
# Equal distances to two side-2 centres: the element listed first (-x side)
# is the partner, so the middle cube is pushed along +x.
kestrom_deck(paired_loads_interaction_equal_distances 0
  --copy ${_pl}/equal_distances.k
  --grep force_interact.out "^ 0\\.000000E\\+00 +5 +0\\.10000E\\+01 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.10000E\\+01 +0\\.10000E\\+01$"
  -- i=equal_distances.k)
# Faults stop the build at the command's card.
kestrom_deck(paired_loads_interaction_side_2_without_element 1
  --copy ${_pl}/side2_no_element.k
  --expect "^ Error in command \\*LOAD_FORCE_INTERACT at line 50,4 in file side2_no_element\\.k$"
  --expect "^ Empty set$"
  -- i=side2_no_element.k)
kestrom_deck(paired_loads_interaction_centre_line_needs_part 1
  --copy ${_pl}/centre_line_not_part.k
  --expect "^ Error in command \\*LOAD_FORCE_INTERACT at line 50,1 in file centre_line_not_part\\.k$"
  --expect "^ Invalid entity type$"
  -- i=centre_line_not_part.k)
kestrom_deck(paired_loads_interaction_unknown_curve 1
  --copy ${_pl}/unknown_curve.k
  --expect "^ Invalid curve/function ID$"
  -- i=unknown_curve.k)
# A run without log files writes no: no "force_interact.out".
kestrom_deck(paired_loads_interaction_check_run 0
  --copy ${_pl}/two_cubes.k
  --no-file force_interact.out
  -- i=two_cubes.k m=1)

# ---- Paired loads: underwater explosion ----------------------------------------------------
# A plate 1 m above a 1 kg TNT charge: the title table and header of
# "undex.out" byte for byte. The shock leaves the charge surface (r0 =
# 0.053 m) at the water's 1500 m/s, so it reaches the bottom faces
# (R = 1.0025 m) at (R - r0) / c_w = 6.33e-4 s, after this 2e-5 s run: the
# faces carry no pressure (Pmax 0, no resultant) while the bubble has the
# charge radius and the gas pressure K_c at t = 0 and grows, and the plate
# stays at rest (z momentum at round-off). The arrival and the peak
# 2 p_c (r0 / R)^(1 + A) themselves are checked by paired_loads_undex_arrival.
kestrom_deck(paired_loads_undex_plate 0
  --copy ${_pl}/plate_undex.k
  --expect "^ Termination at time "
  --block undex.out ${_pl}/undex_header.txt
  --grep undex.out "^ 0\\.000000E\\+00 +3 +0\\.10000E\\+00 +0\\.10000E\\+00 -0\\.10000E\\+01( +0\\.00000E\\+00){5} +0\\.88000E-01 +0\\.10470E\\+10 +0\\.53039E-01 +0\\.00000E\\+00$"
  --grep undex.out "^ 0\\.193377E-04 +3( +[-0-9.E+]+){3}( +0\\.00000E\\+00){5} +0\\.88000E-01 "
  --grep kestrom.info "^\\[ UNDEX \\]$"
  --grep kestrom.info "^  Number of faces +16$"
  --grep part.out "^ 0\\.193377E-04 +1( +[-0-9.E+]+){15} +-?0\\.[0-9]+E-[2-9][0-9] "
  --no-file kestrom.err
  -- i=plate_undex.k)
# Two one-element plates 0.3 m and 0.6 m above the charge, one command each:
# no pressure before the arrival (R - r0) / c_w, then the shock law
# 2 p_c (r0 / R)^(1 + A) V''(s) / V''(0), s = (t - arrival) (r0 / R)^B, on
# the face that looks at the charge (paired_loads/run_undex_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_pl_python ${Python3_EXECUTABLE})
else()
  set(_pl_python python3)
endif()
add_test(NAME deck.paired_loads_undex_arrival
         COMMAND ${_pl_python} ${_pl}/run_undex_case.py $<TARGET_FILE:kestrom> arrival
                 ${_pl}/undex_arrival.k)
set_tests_properties(deck.paired_loads_undex_arrival PROPERTIES TIMEOUT 180
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
kestrom_deck(paired_loads_undex_water_depth 1
  --copy ${_pl}/undex_no_depth.k
  --expect "^ Error in command \\*LOAD_UNDEX at line 44,7 in file undex_no_depth\\.k$"
  --expect "^ Invalid water depth$"
  -- i=undex_no_depth.k)
kestrom_deck(paired_loads_undex_no_faces 1
  --copy ${_pl}/undex_no_faces.k
  --expect "^ Error in command \\*LOAD_UNDEX at line 47,2 in file undex_no_faces\\.k$"
  --expect "^ No external faces$"
  -- i=undex_no_faces.k)

# ---- Paired loads: cable forces ----------------------------------------------------------
# Two parallel bars with 1000 A each, l / d = 50: |S| = 9.70 N against
# mu0 I1 I2 l / (2 pi d) = 10 N, drawing cable 2 towards cable 1 (-y); the
# bars gain opposite momenta |S| t that sum to nothing; title table, header and
# the point files of the result frames.
kestrom_deck(paired_loads_cables_attract 0
  --copy ${_pl}/cables_same.k
  --expect "^ Termination at time "
  --block load_em_cable.out ${_pl}/load_em_cable_header.txt
  --grep load_em_cable.out "^ 0\\.000000E\\+00 +8 +[-0-9.E+]+ -0\\.97043E\\+01 "
  --grep kestrom.info "^  Number of segments cable 1  101$"
  --grep part.out "^ 0\\.170626E-05 +1( +[-0-9.E+]+){14}  0\\.16558E-04 "
  --grep part.out "^ 0\\.170626E-05 +2( +[-0-9.E+]+){14} -0\\.16558E-04 "
  --grep part.out "^ 0\\.170626E-05 +0( +[-0-9.E+]+){14} +-?0\\.[0-9]{5}E-(1[6-9]|2[0-9]) "
  --block load_em_cable/force_8_1_1.out ${_pl}/cable_points_head.txt
  --file load_em_cable/force_8_2_1.out
  -- i=cables_same.k)
# One current reversed: the same force pushing the bars apart.
kestrom_deck(paired_loads_cables_repel 0
  --copy ${_pl}/cables_opposite.k
  --grep load_em_cable.out "^ 0\\.000000E\\+00 +8 +[-0-9.E+]+  0\\.97043E\\+01 "
  -- i=cables_opposite.k)
# No current in one cable: no force, rows still written.
kestrom_deck(paired_loads_cables_no_current 0
  --copy ${_pl}/cables_no_current.k
  --grep load_em_cable.out "^ 0\\.170626E-05 +8( +0\\.00000E\\+00){3}$"
  -- i=cables_no_current.k)

# ---- Paired loads: APOLLO coupling --------------------------------------------------------
# No answer within a time-out of 0: the run stops with exit code 1 after the
# waiting line, naming the answer file.
kestrom_deck(paired_loads_apollo_time_out 1
  --put apollo.k "*KEYWORD\\n*TIME\\n0.01, 0.0, 0.0, 0.001\\n*COUPLING_APOLLO\\nX1\\n0\\n*END\\n"
  --expect "^ Waiting for APOLLO at time 0$"
  --expect "^ APOLLO exchange file: X1\\.pre$"
  --expect "^ Can not find file$"
  --file X1.fsi
  -- i=apollo.k)
