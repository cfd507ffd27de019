# ---- Higher-order solids: quadratic and cubic elements made by CHANGE_P-ORDER -----------
set(KESTROM_HIGHER_ORDER_DECKS ${KESTROM_DECKS}/higher_order)

# A row of a node history near the end time: the node moved by v t and still
# moves at (10, 0, -4).
set(KESTROM_TRANSLATED_ROW
    " +0\\.10000E\\+02 +[-0-9.E+]+ +-0\\.40000E\\+01 ")

# Two hexahedra raised to quadratic and to cubic order translate rigidly
# under a uniform initial velocity; the kinetic energy of the quadratic block
# is 0.5 m v^2 = 0.928 with m = 8000 x 2e-6 (to 2e-5: the nodal masses
# follow the augmentation rows, built with the third as 0.33333).
kestrom_deck(higher_order_hexq_block_translates 0
  --copy ${KESTROM_HIGHER_ORDER_DECKS}/hexq_translation.k
  --expect "^ Termination at time +1e-04$"
  --grep node.out "^ 0\\.9[0-9]+E-04 +12 +0\\.2099[0-9]E-01 +0\\.10000E-01 +0\\.960[0-9]+E-02 +0\\.99[0-9]+E-03 +[-0-9.E+]+ +-0\\.39[0-9]+E-03${KESTROM_TRANSLATED_ROW}"
  --grep energy.out "^ 0\\.9[0-9]+E-04( +[-0-9.E+]+){6} +0\\.(92800|9279[89])E\\+00 "
  --no-file kestrom.err
  -- i=hexq_translation.k)
kestrom_deck(higher_order_hexc_block_translates 0
  --copy ${KESTROM_HIGHER_ORDER_DECKS}/hexc_translation.k
  --expect "^ Termination at time +1e-04$"
  --grep node.out "^ 0\\.9[0-9]+E-04 +12 +0\\.2099[0-9]E-01 +0\\.10000E-01 +0\\.960[0-9]+E-02 +0\\.99[0-9]+E-03 +[-0-9.E+]+ +-0\\.39[0-9]+E-03${KESTROM_TRANSLATED_ROW}"
  --no-file kestrom.err
  -- i=hexc_translation.k)
# A quadratic tetrahedron and a cubic prism translate rigidly as well.
kestrom_deck(higher_order_tetq_pric_translate 0
  --copy ${KESTROM_HIGHER_ORDER_DECKS}/tet_prism_translation.k
  --expect "^ Termination at time +1e-04$"
  --grep node.out "^ 0\\.9[0-9]+E-04 +4 +0\\.99[0-9]+E-03 +[-0-9.E+]+ +0\\.960[0-9]+E-02( +[-0-9.E+]+){3}${KESTROM_TRANSLATED_ROW}"
  --grep node.out "^ 0\\.9[0-9]+E-04 +16 +0\\.2099[0-9]E-01 +0\\.50000E-02 +0\\.960[0-9]+E-02( +[-0-9.E+]+){3}${KESTROM_TRANSLATED_ROW}"
  --no-file kestrom.err
  -- i=tet_prism_translation.k)

# SMOOTH_MESH: its echo, and its geometry and coordinate-system IDs checked.
kestrom_deck(higher_order_smooth_mesh_echo 0
  --copy ${KESTROM_HIGHER_ORDER_DECKS}/smooth_mesh_check_run.k
  --block kestrom.info ${KESTROM_HIGHER_ORDER_DECKS}/smooth_mesh_echo.txt
  --no-file kestrom.err
  -- i=smooth_mesh_check_run.k m=4)
kestrom_deck(higher_order_smooth_mesh_unknown_geometry 1
  --copy ${KESTROM_HIGHER_ORDER_DECKS}/smooth_mesh_bad_geometry.k
  --expect "^ Error in command \\*SMOOTH_MESH at line 19,5 in file smooth_mesh_bad_geometry\\.k$"
  --expect "^ Invalid geometry ID$"
  -- i=smooth_mesh_bad_geometry.k m=4)
kestrom_deck(higher_order_smooth_mesh_unknown_coordinate_system 1
  --copy ${KESTROM_HIGHER_ORDER_DECKS}/smooth_mesh_bad_csys.k
  --expect "^ Error in command \\*SMOOTH_MESH at line 19,9 in file smooth_mesh_bad_csys\\.k$"
  --expect "^ Invalid coordinate system ID$"
  -- i=smooth_mesh_bad_csys.k m=4)
# A quadratic tube curved onto its cylinders: its mass is that of the round
# annulus, 8000 pi 0.75 = 1.88496E+04 to within 0.1% (the straight octagonal
# ring would weigh 1.6971E+04), and it moves rigidly.
kestrom_deck(higher_order_smooth_mesh_tube 0
  --copy ${KESTROM_HIGHER_ORDER_DECKS}/smooth_mesh_tube.k
  --expect "^ Termination at time +1e-04$"
  --grep kestrom.info "^\\[ SMOOTH MESH \\]$"
  --grep kestrom.info "^  Mass +1\\.88[3-6][0-9]E\\+04$"
  --grep node.out "^ [0-9.E+-]+ +9( +[-0-9.E+]+){6}${KESTROM_TRANSLATED_ROW}"
  --no-file kestrom.err
  -- i=smooth_mesh_tube.k)

# A free quadratic bar set stretching from rest: the end velocity turns at
# L / (2c) = 1e-5 s, within 2% (the corners of the triangle wave carry the
# higher modes, which 20 elements disperse).
add_test(NAME deck.higher_order_hexq_bar_wave_speed
         COMMAND ${KESTROM_HIGHER_ORDER_DECKS}/run_wave_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_HIGHER_ORDER_DECKS}/hexq_bar_wave.k 81 1.0e-5 0.02)
set_tests_properties(deck.higher_order_hexq_bar_wave_speed PROPERTIES TIMEOUT 180)
