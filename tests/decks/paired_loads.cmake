# ---- Paired loads: force interaction ----------------------------------------------------
set(_pl ${KESTROM_DECKS}/paired_loads)

# Two cubes pushed apart by 1 N: the title table and header of
# "force_interact.out" byte for byte, rows of |F| = Fr = 1 along -x (the
# left cube is side 1), and equal and opposite momenta of the cubes.
kestrom_deck(paired_loads_interaction_pushes_apart 0
  --copy ${_pl}/two_cubes.k
  --expect "^ Termination at time "
  --block force_interact.out ${_pl}/force_interact_header.txt
  --grep force_interact.out "^ 0\\.000000E\\+00 +5 -0\\.10000E\\+01 +0\\.00000E\\+00 +0\\.00000E\\+00 +0\\.10000E\\+01 +0\\.10000E\\+01$"
  --grep part.out "^ 0\\.998164E-04 +1 .* -0\\.99390E-04 "
  --grep part.out "^ 0\\.998164E-04 +2 .*  0\\.99390E-04 "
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
