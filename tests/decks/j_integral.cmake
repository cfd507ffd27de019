# ---- J-integral --------------------------------------------------------------------------
set(_j_integral ${KESTROM_DECKS}/j_integral)
# A uniformly stressed, undeformed block cut by a cylinder about a front
# through its centre: the golden header, J = 0 (below 1e-4, against a stress
# of 2e8 times a radius of 1.5: round-off of F = I) over the full
# cylinder area 2 pi R L, and zeros for a command with a negative point count.
kestrom_deck(j_integral_uniform_block 0
  --copy ${_j_integral}/uniform_block.k
  --expect "^ Termination at time"
  --block J_integral.out ${_j_integral}/j_integral_header.golden
  --grep J_integral.out "^ 0\\.000000E\\+00         1 +-?0\\.[0-9]+E-(0[5-9]|[1-9][0-9]) +0\\.18850E\\+02$"
  --grep J_integral.out "^ 0\\.000000E\\+00         2  0\\.00000E\\+00  0\\.00000E\\+00$"
  --grep kestrom.info "^\\[ OUTPUT J-INTEGRAL \\]$"
  --grep kestrom.info "^  Thickness +2\\.0$"
  -- i=uniform_block.k)
# A cylinder that misses every element stops the build naming the command.
kestrom_deck(j_integral_radius_outside_the_mesh_stops 1
  --put far.k "*KEYWORD\\n*TIME\\n1.0e-6\\n*MAT_ELASTIC\\n1, 7800.0, 2.0e11, 0.3\\n*PART\\n\"b\"\\n1, 1\\n*NODE\\n1, 0, 0, 0\\n2, 1, 0, 0\\n3, 1, 1, 0\\n4, 0, 1, 0\\n5, 0, 0, 1\\n6, 1, 0, 1\\n7, 1, 1, 1\\n8, 0, 1, 1\\n*ELEMENT_SOLID\\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\\n*COORDINATE_SYSTEM_FIXED\\n5, 0.5, 0.5, 0.0\\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\\n*OUTPUT_J_INTEGRAL\\n1, 100, 0, 5, 9.0, 0.0, 0\\n*END\\n"
  --expect "^ Error in command \\*OUTPUT_J_INTEGRAL"
  --expect "^ Can not find enough nodes near origin of coordinate system$"
  --reject "Termination at time"
  -- i=far.k)
