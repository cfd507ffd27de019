# Material cards of the later types: each refused card names its command,
# line and field in kestrom.err and ends the run with exit code 1; checks
# made after the echo leave the echo in kestrom.info.
set(_mct ${KESTROM_DECKS}/material_cards_types)

kestrom_deck(material_cards_concrete_2017_p0_below_half_fc 1
  --copy ${_mct}/concrete_p0_small.k
  --grep kestrom.err "^#E#MAT_CONCRETE_2017#concrete_p0_small\\.k#6,3#p0 must be equal to or larger than fc/2#$"
  -- i=concrete_p0_small.k)
kestrom_deck(material_cards_concrete_2018_ft_above_half_fc 1
  --copy ${_mct}/concrete_ft_large.k
  --grep kestrom.err "^#E#MAT_CONCRETE_2018#concrete_ft_large\\.k#6,3#Invalid relationship between ft and fc#$"
  -- i=concrete_ft_large.k)
kestrom_deck(material_cards_concrete_2021_without_tensile_strength 1
  --copy ${_mct}/concrete_no_tension.k
  --grep kestrom.err "^#E#MAT_CONCRETE#concrete_no_tension\\.k#6,3#Invalid relationship between ft and fc#$"
  --grep kestrom.info "^\\[ MATERIAL PROPERTIES \\]$"
  --reject "^  p_s"
  -- i=concrete_no_tension.k)
kestrom_deck(material_cards_za_needs_a_thermal_property 1
  --copy ${_mct}/za_without_thermal.k
  --grep kestrom.err "^#E#MAT_ZA#za_without_thermal\\.k#5,6#Thermal property command ID is missing#$"
  --grep kestrom.info "^  e0                          1\\.0$"
  -- i=za_without_thermal.k)
kestrom_deck(material_cards_ceramic_phel_inconsistent_with_hel 1
  --copy ${_mct}/ceramic_phel.k
  --grep kestrom.err "^#E#MAT_JH_CERAMIC#ceramic_phel\\.k#7,2#phel is inconsistent with HEL#$"
  -- i=ceramic_phel.k)
# The Johnson-Holmquist strengths are normalised by p_HEL and scaled by
# sigma_HEL = 1.5 (HEL - p_HEL): HEL of 0 or below, a given p_HEL of 0 or
# below, and a pressure law that gives no p_HEL (K1 = K2 = K3 = 0) are refused
# at their field (card 3: hel, phel, ..., K1 in field 6).
foreach(case "hel_zero,0.0,0.0,130.0e9,7,1" "hel_negative,-8.0e9,0.0,130.0e9,7,1"
             "phel_negative,8.0e9,-1.0e9,130.0e9,7,2" "no_pressure_law,8.0e9,0.0,0.0,7,6")
  string(REPLACE "," ";" _c "${case}")
  list(GET _c 0 _name)
  list(GET _c 1 _hel)
  list(GET _c 2 _phel)
  list(GET _c 3 _k1)
  list(GET _c 4 _line)
  list(GET _c 5 _field)
  kestrom_deck(material_cards_ceramic_${_name}_is_invalid 1
    --put jh.k "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*MAT_JH_CERAMIC\n1, 3700.0, 90.16e9\n0.93, 0.31, 0.0, 0.6, 0.64, 0.0, 0.2e9, 1.0\n${_hel}, ${_phel}, 1.0, 0.005, 1.0, ${_k1}\n*END\n"
    --grep kestrom.err "^#E#MAT_JH_CERAMIC#jh\\.k#${_line},${_field}#Invalid value#$"
    --reject "Termination at time"
    -- i=jh.k)
endforeach()
# The bar's reference strain rate divides the rate: a negative one and one
# whose reciprocal overflows (subnormal) stop at card 2 field 3; 0 (no rate
# effect) and an ordinary rate run.
foreach(case "negative,-1.0,1" "subnormal,1.0e-310,1" "zero,0.0,0" "ordinary,1.0e-3,0")
  string(REPLACE "," ";" _c "${case}")
  list(GET _c 0 _name)
  list(GET _c 1 _eps0)
  list(GET _c 2 _rc)
  if(_rc)
    set(_check --grep kestrom.err "^#E#MAT_REBAR#r\\.k#6,3#Invalid number#$" --reject "Termination at time")
  else()
    set(_check --reject "#E#")
  endif()
  kestrom_deck(material_cards_rebar_eps0_${_name} ${_rc}
    --put r.k "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*MAT_REBAR\n38, 7850.0, 2.0e11, 0.0, 0.0, 0.0, 0.0\n5, 0.05, ${_eps0}, 0.0, 0.0, 0\n*CURVE\n5\n0.0, 4.0e8\n0.1, 5.0e8\n*END\n"
    ${_check}
    -- i=r.k)
endforeach()
# A negative cohesive energy of the concretes whose cracks carry a cohesive
# law stops at its field: the 2017 concrete's card 4 field 1 (with and
# without a title line), HJC's card 4 field 4 with "erode" 2.
set(_c2017 "1, 2400.0, 1.2e10, 0.2, 0.0, 0.0, 0.0\n1.6e10, 3.2e10, 4.0e7, 2.0e9, 0.1, 2.0, 4.0e6, 4.0e7\n0.0, 0.0, 0.001, 0.05, 0.0, 0.0, 0.0, 0.0\n-100.0")
set(_hjc "1, 2440.0, 14.86e9\n0.79, 1.6, 0.61, 0.0, 48.0e6, 4.0e6, 0.0, 0.01\n7.0, 16.0e6, 0.001, 160.0e6, 0.012, 0.04, 1.0, 85.0e9\n-171.0e9, 208.0e9, 2, -50.0")
foreach(case "concrete_2017;MAT_CONCRETE_2017;;${_c2017};8,1"
             "concrete_2017_after_a_title;MAT_CONCRETE_2017;\"cohesive\"\n;${_c2017};9,1"
             "hjc_erode_2;MAT_HJC_CONCRETE;;${_hjc};8,4")
  list(GET case 0 _name)
  list(GET case 1 _mat)
  list(GET case 2 _title)
  list(GET case 3 _cards)
  list(GET case 4 _at)
  kestrom_deck(material_cards_${_name}_negative_cohesive_energy_stops 1
    --put c.k "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*${_mat}\n${_title}${_cards}\n*END\n"
    --grep kestrom.err "^#E#${_mat}#c\\.k#${_at}#Invalid value#$"
    --expect "^ The cohesive energy must not be negative$"
    --reject "Termination at time"
    -- i=c.k)
endforeach()
kestrom_deck(material_cards_yeoh_inconsistent_elastic_properties 1
  --copy ${_mct}/yeoh_inconsistent.k
  --grep kestrom.err "^#E#MAT_YEOH#yeoh_inconsistent\\.k# +5#Inconsistent elastic properties \\(7\\)#$"
  -- i=yeoh_inconsistent.k)
kestrom_deck(material_cards_mooney_rivlin_inconsistent_elastic_properties 1
  --copy ${_mct}/mooney_inconsistent.k
  --grep kestrom.err "^#E#MAT_MOONEY_RIVLIN#mooney_inconsistent\\.k# +5#Inconsistent elastic properties \\(8\\)#$"
  -- i=mooney_inconsistent.k)
kestrom_deck(material_cards_fabric_damage_onset_below_locking 1
  --copy ${_mct}/fabric_locking.k
  --grep kestrom.err "^#E#MAT_FABRIC#fabric_locking\\.k#6,3#Strain at onset of fiber damage \\(eps_f0\\) must not be smaller than the locking strain \\(eps_l\\)#$"
  -- i=fabric_locking.k)
kestrom_deck(material_cards_fabric_failure_strain_below_onset_after_a_title 1
  --copy ${_mct}/fabric_failure.k
  --grep kestrom.err "^#E#MAT_FABRIC#fabric_failure\\.k#7,4#Failure strain \\(eps_f\\) must not be smaller than the onset of fiber damage \\(eps_f0\\)#$"
  -- i=fabric_failure.k)
kestrom_deck(material_cards_fabric_without_fill 1
  --copy ${_mct}/fabric_no_fill.k
  --grep kestrom.err "^#E#MAT_FABRIC#fabric_no_fill\\.k#7,5#Sum of fiber fill fractions must be larger than 0#$"
  -- i=fabric_no_fill.k)
kestrom_deck(material_cards_fabric_overfilled 1
  --copy ${_mct}/fabric_overfilled.k
  --grep kestrom.err "^#E#MAT_FABRIC#fabric_overfilled\\.k#7,5#Sum of fiber fill fractions must not be larger than 1#$"
  --grep kestrom.info "^  vf_3                        0\\.3$"
  -- i=fabric_overfilled.k)
kestrom_deck(material_cards_viscous_foam_steeper_than_its_modulus 1
  --copy ${_mct}/viscous_foam_soft.k
  --grep kestrom.err "^#E#MAT_VISCOUS_FOAM#viscous_foam_soft\\.k#5,3#Young's modulus is too small#$"
  -- i=viscous_foam_soft.k)
kestrom_deck(material_cards_viscous_foam_without_loading_curve 1
  --copy ${_mct}/viscous_foam_no_curve.k
  --grep kestrom.err "^#E#MAT_VISCOUS_FOAM#viscous_foam_no_curve\\.k#6,2#Invalid curve/function ID#$"
  -- i=viscous_foam_no_curve.k)
# MMC_OST surface constants that are not finite name the field behind them.
kestrom_deck(material_cards_mmc_ost_transition_at_a_third_of_sig_c 1
  --copy ${_mct}/mmc_ost_px_at_third.k
  --grep kestrom.err "^#E#MAT_MMC_OST#mmc_ost_px_at_third\\.k#6,3#Invalid number#$"
  -- i=mmc_ost_px_at_third.k)
kestrom_deck(material_cards_mmc_ost_without_failed_slope 1
  --copy ${_mct}/mmc_ost_no_failed_slope.k
  --grep kestrom.err "^#E#MAT_MMC_OST#mmc_ost_no_failed_slope\\.k#6,5#Invalid number#$"
  -- i=mmc_ost_no_failed_slope.k)
kestrom_deck(material_cards_mm_concrete_without_compaction_curve 1
  --copy ${_mct}/mm_concrete_no_curve.k
  --grep kestrom.err "^#E#MAT_MM_CONCRETE#mm_concrete_no_curve\\.k#6,3#Undefined ID of curve with pressure vs\\. inelastic volumetric strain#$"
  -- i=mm_concrete_no_curve.k)
kestrom_deck(material_cards_mm_concrete_cap_below_strength 1
  --copy ${_mct}/mm_concrete_cap.k
  --grep kestrom.err "^#E#MAT_MM_CONCRETE#mm_concrete_cap\\.k#6,3#Invalid combination of xi, p0 and f_c \\(xi\\*p0 must be greater than f_c/3\\)#$"
  -- i=mm_concrete_cap.k)
kestrom_deck(material_cards_orthotropic_fibre_curve_missing 1
  --copy ${_mct}/orthotropic_fibre_curve.k
  --grep kestrom.err "^#E#MAT#orthotropic_fibre_curve\\.k# +5#Invalid curve/function ID#$"
  -- i=orthotropic_fibre_curve.k)
kestrom_deck(material_cards_za_modulus_curve_missing 1
  --copy ${_mct}/za_missing_curve.k
  --grep kestrom.err "^#E#MAT_ZA#za_missing_curve\\.k#5,3#Invalid curve/function ID#$"
  -- i=za_missing_curve.k)
kestrom_deck(material_cards_battery_curve_missing 1
  --copy ${_mct}/battery_missing_curve.k
  --grep kestrom.err "^#E#MAT_BATTERY#battery_missing_curve\\.k#6,1#Invalid curve/function ID#$"
  -- i=battery_missing_curve.k)
kestrom_deck(material_cards_jc_field_function_missing 1
  --copy ${_mct}/jc_field_missing_function.k
  --grep kestrom.err "^#E#MAT_JC_FIELD#jc_field_missing_function\\.k#6,1#Invalid curve/function ID#$"
  -- i=jc_field_missing_function.k)

# The "[ MATERIAL PROPERTIES ]" section, one material of every type of a
# group, written by hand from the tables of rows; the types are refused after
# the echo (exit 2). The last deck gives values as curves and functions.
# Groups whose types are all built run on (exit 0); the hand-written HJC card
# of 20_29 has K0 above K1, which the build refuses after the echo.
foreach(_group 50_58)
  kestrom_deck(material_cards_echo_of_types_${_group} 2
    --copy ${_mct}/types_${_group}.k
    --block kestrom.info ${_mct}/types_${_group}.info
    --expect "^ This command is not available in this version of the solver$"
    -- i=types_${_group}.k)
endforeach()
kestrom_deck(material_cards_echo_of_types_20_29 1
  --copy ${_mct}/types_20_29.k
  --block kestrom.info ${_mct}/types_20_29.info
  --expect "^ K0 must not be larger than K1$"
  -- i=types_20_29.k)
foreach(_group 30_39 40_49 59_68)
  kestrom_deck(material_cards_echo_of_types_${_group} 0
    --copy ${_mct}/types_${_group}.k
    --block kestrom.info ${_mct}/types_${_group}.info
    -- i=types_${_group}.k)
endforeach()
kestrom_deck(material_cards_echo_of_curve_and_function_values 0
  --copy ${_mct}/alternates.k
  --block kestrom.info ${_mct}/alternates.info
  -- i=alternates.k)
kestrom_deck(material_cards_unbuilt_types_named_after_the_echo 2
  --copy ${_mct}/types_50_58.k
  --count 2 "^ This command is not available in this version of the solver$"
  --grep kestrom.err "^#E#[^#]*#types_50_58\\.k# +41#This command is not available in this version of the solver#$"
  --grep kestrom.err "^#E#[^#]*#types_50_58\\.k# +43#This command is not available in this version of the solver#$"
  -- i=types_50_58.k)
# A number in an unnamed card field that holds the curve index of a value
# given as a curve (MMC_OST's failure strain, BB's yield stress) is no curve
# reference: with the value given as a number the run goes on.
foreach(deck mmc_ost_unnamed_field bb_unnamed_field)
  kestrom_deck(material_cards_${deck} 0
    --copy ${_mct}/${deck}.k
    --expect "^ Termination at time"
    --reject "Invalid curve/function ID"
    -- i=${deck}.k)
endforeach()
