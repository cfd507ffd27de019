# Damage properties on the built materials: one hexahedron pulled in uniaxial
# stress fails when its damage reaches 1 (erosion with code 4, the run goes
# on), or keeps its pressure with failure type 0; settings whose stages do
# not run yet are refused by name.
set(_dmg ${KESTROM_DECKS}/damage)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_dmg_python ${Python3_EXECUTABLE})
else()
  set(_dmg_python python3)
endif()

function(damage_case name)
  add_test(NAME deck.damage_${name}
           COMMAND ${_dmg_python} ${_dmg}/run_damage_case.py $<TARGET_FILE:kestrom> ${ARGN})
  set_tests_properties(deck.damage_${name} PROPERTIES TIMEOUT 180)
endfunction()

# Johnson-Cook damage at triaxiality 1/3: eps_f = 0.05 + 0.2 exp(-0.5); the
# sign of D3 does not matter. The block rings a little (0.5 %).
damage_case(jc_erodes_at_failure_strain ${_dmg}/jc_pull.k erode 17 0.1713061319425267 0.005
            ${_dmg}/jc_pull_positive_d3.k)
# Johnson-Cook damage with rate and temperature terms on a material without a
# rate term (C = 0), pulled at a constant true strain rate: the plastic
# strain at failure is (D1 + D2 exp(D3/3)) (1 + D4 ln rate) (1 + D5 T*) at
# both rates, the damage's rate following the pull (the block rings a
# little about triaxiality 1/3: 0.5 %).
damage_case(jc_rate_term_at_430 ${_dmg}/jc_rate_430.k reaches 17 0.28317998198578465 0.005)
damage_case(jc_rate_term_at_43 ${_dmg}/jc_rate_43.k reaches 17 0.24258892597476733 0.005)
# The rate changes from 43/s to 430/s at the plastic strain 0.119: the damage
# sums d(eps_p)/eps_f(rate) along the path, failing at 0.2631192 (7.8 % above
# the 43/s value, 7.1 % below the 430/s one).
damage_case(jc_rate_term_follows_a_rate_change ${_dmg}/jc_rate_43_430.k reaches 17 0.2631192190 0.005)
# Cockcroft-Latham at the flow stress A: eps_p = Wc / A.
damage_case(cl_erodes_at_critical_work ${_dmg}/cl_pull.k erode 17 0.15 0.005)
# The size-regularised Cockcroft-Latham on METAL: the size vector along the
# pull over the wall thickness is 3 (linear hexahedron), (3 / 1.5)^1 = 2 times
# the work rate, eps_p = Wc / (2 A).
damage_case(metal_cl_regularized_by_element_size ${_dmg}/metal_cl_regularize.k erode 17 0.075 0.005)
# The size-regularised Johnson-Cook on METAL at triaxiality 1/3: eps_p = D1 / 2;
# the block rings about 1/3, which fades the factor a little (3 %).
damage_case(metal_jc_regularized_by_element_size ${_dmg}/metal_jc_regularize.k reaches 17 0.05 0.03)
# Strain criterion on an elastic point (nu = 0): e = sqrt(1.5) Egeo_fail.
damage_case(strain_erodes_elastic_element ${_dmg}/elastic_strain.k erode 10 0.01224744871391589 0.0)
# Failure type 0: the element stays, with a zero deviator and its pressure.
damage_case(zero_stress_keeps_pressure ${_dmg}/jc_zero_stress.k keep)

# Failure type 2 splits nodes: one element runs.
kestrom_deck(damage_node_splitting_runs 0
  --copy ${_dmg}/jc_node_splitting.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=jc_node_splitting.k)
kestrom_deck(damage_axes_model_on_jc_is_invalid 1
  --copy ${_dmg}/jc_anisotropic.k
  --expect "^ Error in command \\*MAT_JC at line 17,5 in file jc_anisotropic\\.k$"
  --expect "^ Invalid damage type$"
  --reject "Termination at time"
  -- i=jc_anisotropic.k)
kestrom_deck(damage_shear_strain_stops_model_4 1
  --copy ${_dmg}/jc_zek_shear.k
  --expect "^Error: kestrom damage not finished$"
  --reject "Termination at time"
  -- i=jc_zek_shear.k)
# A REGULARIZE region is accepted; the damage runs as without it.
damage_case(regularize_region_is_accepted ${_dmg}/jc_regularize.k erode 17 0.1713061319425267 0.005
            ${_dmg}/jc_pull.k)
# Pressure smoothing asked by the damage property and by SMOOTH_PRESSURE
# runs; the Johnson-Cook point keeps its own pressure.
damage_case(smoothing_leaves_jc_pressure ${_dmg}/jc_smoothing.k erode 17 0.1713061319425267 0.005
            ${_dmg}/jc_pull.k)
# The Kestrom damage on an elastic point: no plastic strain increment, so the
# damage never grows.
damage_case(zek_damage_stays_zero_on_elastic ${_dmg}/elastic_zek.k intact)
