# Initial states of the integration points from functions of position,
# through the real executable, against known answers of elasticity and of the
# Johnson-Cook hardening law.
set(_is ${KESTROM_DECKS}/initial_states)

# A quarter-symmetric steel block under a hydrostatic compression of 100 MPa:
# at the start its points carry that stress with the strain -p/(3K) =
# -1.9048e-4; released, it oscillates about the unstressed state and its free
# corner reaches twice the springback, 2 x 1.9048e-4 x 0.01 m = 3.8095e-6 m,
# at the half period (2.7e-6 s) of the dilatation mode.
kestrom_deck(initial_stress_function_elastic_springback 0
  --copy ${_is}/stress_function_elastic.k
  --expect "^ Termination at time +4e-06$"
  --grep element.out "^ 0\\.000000E\\+00 +1 +1( +-0\\.10000E\\+09){3}( +0\\.00000E\\+00){3}( +-0\\.19048E-03){3}( +0\\.00000E\\+00){3} "
  --grep node.out "^ [0-9.E+-]+ +7( +0\\.1000[0-9]E-01){3}( +0\\.38(09|10)[0-9]E-05){3} "
  -- i=stress_function_elastic.k)

# A Johnson-Cook block prestrained to 0.1 and pulled: its points start with
# the plastic strain 0.1 and, once flowing, carry the von Mises stress
# A + B ep^n of their own plastic strain (3.26e8 Pa at the onset, not A).
add_test(NAME deck.initial_plastic_strain_function_jc_hardening
         COMMAND ${_is}/run_yield_case.sh $<TARGET_FILE:kestrom> ${_is}/plastic_strain_function_jc.k
                 2.0e8 4.0e8 0.5 0.1 200)
set_tests_properties(deck.initial_plastic_strain_function_jc_hardening PROPERTIES TIMEOUT 180)
kestrom_deck(initial_plastic_strain_function_echo 0
  --copy ${_is}/plastic_strain_function_jc.k
  --block kestrom.info ${_is}/plastic_strain_function_echo.txt
  --grep element.out "^ 0\\.000000E\\+00 +1 +1 .* 0\\.10000E\\+00  0\\.00000E\\+00$"
  -- i=plastic_strain_function_jc.k)

# Faults of the commands stop the run by name (exit 1) instead of leaving
# components or parts out.
function(initial_stress_stop deck where text)
  kestrom_deck(initial_${deck} 1
    --copy ${_is}/${deck}.k
    --expect "^ Error in command \\*INITIAL_STRESS_FUNCTION at line ${where} in file ${deck}\\.k$"
    --expect "^ ${text}$"
    --reject "Termination at time"
    -- i=${deck}.k)
endfunction()
initial_stress_stop(stress_function_missing_function 29,4 "Invalid function ID \\(9\\)")
initial_stress_stop(stress_function_missing_part 29,2 "Invalid part ID \\(2\\)")
initial_stress_stop(stress_function_missing_part_set 29,2 "Invalid part set ID \\(3\\)")
initial_stress_stop(stress_function_element_set 29,1 "Invalid entity type \\(5\\)")
kestrom_deck(initial_plastic_strain_missing_function 1
  --copy ${_is}/plastic_strain_missing_function.k
  --expect "^ Error in command \\*INITIAL_PLASTIC_STRAIN_FUNCTION at line 30,4 in file plastic_strain_missing_function\\.k$"
  --expect "^ Invalid function ID \\(8\\)$"
  --reject "Termination at time"
  -- i=plastic_strain_missing_function.k)

# Node values of a material frame and a vector direction command: their echo
# blocks, warning 16 for a card of a node that does not exist, and the side
# file line of the echoed frame: e1 along x = (1, 1, 0), e2 = e3 x e1 = z
# with e3 along x x y.
kestrom_deck(initial_texture_and_vector_direction 0
  --copy ${_is}/texture_and_vector.k
  --block kestrom.info ${_is}/texture_and_vector_echo.txt
  --grep kestrom.err "^#W#INITIAL_STATE_TEXTURE#texture_and_vector\\.k#26,1#Invalid node ID#$"
  --grep material_direction.out "^       1   0\\.70711   0\\.70711   0\\.00000  [ -]0\\.00000   0\\.00000   1\\.00000$"
  -- i=texture_and_vector.k)
# A wrapped direction on one block: the side faces carry the measured wall
# thickness and tie in deviation and area, so the first in local order (x = 0)
# gives e3 = (-1, 0, 0), e1 = z and e2 = (0, 1, 0).
kestrom_deck(initial_wrap_direction_single_block 0
  --copy ${_is}/wrap_single_block.k
  --expect "^ Termination at time"
  --grep material_direction.out "^       1   0\\.00000   0\\.00000   1\\.00000   0\\.00000   1\\.00000  [ -]0\\.00000$"
  -- i=wrap_single_block.k)
# A wrapped direction on a tube of eight hexahedra, axis z, angle 30: e3 is
# the outward normal of each element's outer face at its mid angle
# p = 22.5 + 45 (k - 1) degrees, e1 the axis turned by 30 degrees towards
# e2 = (sin p, -cos p, 0): e1' = (0.5 sin p, -0.5 cos p, 0.86603),
# e2' = (0.86603 sin p, -0.86603 cos p, -0.5).
kestrom_deck(initial_wrap_direction_tube 0
  --copy ${_is}/wrap_tube.k
  --expect "^ Termination at time"
  --count 0 "Error"
  --grep material_direction.out "^       1   0\\.19134  -0\\.46194   0\\.86603   0\\.33141  -0\\.80010  -0\\.50000$"
  --grep material_direction.out "^       3   0\\.46194   0\\.19134   0\\.86603   0\\.80010   0\\.33141  -0\\.50000$"
  --grep material_direction.out "^       6  -0\\.46194   0\\.19134   0\\.86603  -0\\.80010   0\\.33141  -0\\.50000$"
  --grep material_direction.out "^       8  -0\\.19134  -0\\.46194   0\\.86603  -0\\.33141  -0\\.80010  -0\\.50000$"
  -- i=wrap_tube.k)

# A path direction on the same tube runs end to end through the face search
# (its frames are checked in the unit tests; a path writes no echo lines).
kestrom_deck(initial_path_direction_tube 0
  --copy ${_is}/path_tube.k
  --expect "^ Termination at time"
  --grep kestrom.info "^  Direction type              path$"
  --grep kestrom.info "^  Path ID                     5$"
  -- i=path_tube.k)

# REMAP carries a prestressed block's state onto a coincident new mesh: the
# new mesh starts with the stress and strain -p/(3K) and springs back like the
# old one, its free corner (node 17) reaching 3.8095e-6 m.
kestrom_deck(initial_remap_carries_the_prestress 0
  --copy ${_is}/remap_springback.k
  --expect "^ Termination at time +4e-06$"
  --grep element.out "^ 0\\.000000E\\+00 +2 +1( +-0\\.10000E\\+09){3}( +0\\.00000E\\+00){3}( +-0\\.19048E-03){3} "
  --grep node.out "^ [0-9.E+-]+ +17( +0\\.1000[0-9]E-01){3}( +0\\.38(09|10)[0-9]E-05){3} "
  -- i=remap_springback.k)

# Yield stress and damage of a welding simulation, given per node and linear
# along x, reach the points of a Johnson-Cook block as the linear field at
# their positions (damage 0.16340 at xi = -0.57735, 0.33660 at +0.57735), and
# once flowing each point carries its welded curve w + (B + A - w) ep^n with
# w = 1.126795e8 or 1.473205e8 Pa.
add_test(NAME deck.initial_state_weldsim_jc_yield_and_damage
         COMMAND ${_is}/run_yield_case.sh $<TARGET_FILE:kestrom> ${_is}/weld_state_jc.k
                 2.0e8 4.0e8 0.5 0.0 200 1.126795e8 1.473205e8)
set_tests_properties(deck.initial_state_weldsim_jc_yield_and_damage PROPERTIES TIMEOUT 180)
kestrom_deck(initial_state_weldsim_damage_at_points 0
  --copy ${_is}/weld_state_jc.k
  --grep element.out "^ 0\\.000000E\\+00 +1 +1 .* 0\\.00000E\\+00  0\\.16340E\\+00$"
  --grep element.out "^ 0\\.000000E\\+00 +1 +7 .* 0\\.00000E\\+00  0\\.33660E\\+00$"
  -- i=weld_state_jc.k)
# A residual stress field is taken only by METAL points: ELASTIC and
# Johnson-Cook blocks keep their unstressed state (below 1 Pa, not 1e8 Pa).
set(_unstressed "( +-?0\\.[0-9]{5}E(-[0-9]{2}|\\+00)){6} ")
kestrom_deck(initial_stress_weldsim_leaves_other_materials 0
  --copy ${_is}/weld_stress_not_metal.k
  --expect "^ Termination at time +2e-06$"
  --grep element.out "^ 0\\.000000E\\+00 +1 +1${_unstressed}"
  --grep element.out "^ 0\\.000000E\\+00 +2 +1${_unstressed}"
  --grep element.out "^ 0\\.[0-9]{6}E-05 +1 +8${_unstressed}"
  --grep element.out "^ 0\\.[0-9]{6}E-05 +2 +8${_unstressed}"
  -- i=weld_stress_not_metal.k)
# A card for a node that does not exist stops the run by name (exit 1); an
# all-zero state card is skipped without its node being looked up.
kestrom_deck(initial_state_weldsim_missing_node 1
  --copy ${_is}/weld_state_missing_node.k
  --expect "^ Error in command \\*INITIAL_STATE_WELDSIM at line 26,1 in file weld_state_missing_node\\.k$"
  --expect "^ Invalid node ID \\(99\\)$"
  --reject "Termination at time"
  -- i=weld_state_missing_node.k)
kestrom_deck(initial_stress_weldsim_missing_node 1
  --copy ${_is}/weld_stress_missing_node.k
  --expect "^ Error in command \\*INITIAL_STRESS_WELDSIM at line 25,1 in file weld_stress_missing_node\\.k$"
  --expect "^ Invalid node ID \\(98\\)$"
  --reject "Termination at time"
  -- i=weld_stress_missing_node.k)

# Random surface flaws need the GLASS material, which is not provided yet:
# the command is refused by name (exit 2).
kestrom_deck(initial_flaw_surface_random_is_refused 2
  --copy ${_is}/flaw_surface_random.k
  --expect "^ Error at line 24 in file flaw_surface_random\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  --reject "Termination at time"
  -- i=flaw_surface_random.k)
