# Material cards: the types whose stages run are built; the damage and
# equation-of-state links that wait for their stages are refused by name
# before the first phase, the other types after their echo (exit 2).
set(_mat ${KESTROM_DECKS}/materials)

kestrom_deck(materials_elastic_and_jc_are_built 0
  --copy ${_mat}/accepted.k
  --grep kestrom.info "^\\[ MATERIAL PROPERTIES \\]$"
  --grep kestrom.info "^  TITLE                       jc steel$"
  --grep kestrom.info "^  Cp                          450\\.0$"
  --grep kestrom.info "^\\[ THERMAL PROPERTIES \\]$"
  -- i=accepted.k)
# The thermal property echo shows the plastic work conversion applied: the
# default 0.9 for a card's 0, a given 0.75 as given; the Johnson-Cook
# materials without their own factor take the same values.
kestrom_deck(materials_thermal_echo_shows_the_conversion_applied 0
  --copy ${_mat}/thermal_echo.k
  --block kestrom.info ${_mat}/thermal_echo_block.txt
  --grep kestrom.info "^  k                           0\\.9$"
  --grep kestrom.info "^  k                           0\\.75$"
  -- i=thermal_echo.k)
# A Johnson-Cook k of 0.75 with a thermal property that leaves its conversion
# out (0: the default 0.9) runs with the card's 0.75; a property that gives
# 0.5 conflicts with it and is refused at k (card 3, field 2).
foreach(case "conversion_left_out,0.0,0" "conversion_given,0.5,1")
  string(REPLACE "," ";" _c "${case}")
  list(GET _c 0 _name)
  list(GET _c 1 _conversion)
  list(GET _c 2 _code)
  if(_code EQUAL 0)
    set(_judge --grep kestrom.info "^  k                           0\\.75$"
               --reject "Different heat conversion factors")
  else()
    set(_judge --grep kestrom.err
               "^#E#MAT_JC#jc\\.k#8,2#Different heat conversion factors in material command and in \\*PROP_THERMAL#$")
  endif()
  kestrom_deck(materials_jc_own_conversion_${_name} ${_code}
    --put jc.k "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*MAT_JC\n\"jc own conversion\"\n1, 7850.0, 2.1e11, 0.3, 0, 5\n3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n450.0, 0.75\n*PROP_THERMAL\n5, 1.0e-5, 450.0, 50.0, ${_conversion}, 293.0, 0.0, 1\n*END\n"
    ${_judge}
    -- i=jc.k)
endforeach()
kestrom_deck(materials_unbuilt_type_is_refused 2
  --copy ${_mat}/refused_steinberg_guinan.k
  --expect "^ Error at line 5 in file refused_steinberg_guinan\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  --grep kestrom.info "^\\[ MATERIAL PROPERTIES \\]$"
  --grep kestrom.info "^  MATERIAL ID                 57$"
  -- i=refused_steinberg_guinan.k)
# MAT_TRIP reads its cards and runs with its two phase thermal properties.
kestrom_deck(materials_trip_part_runs 0
  --copy ${_mat}/trip_cube.k
  --expect "^ Termination at time +1e-05$"
  --grep kestrom.info "^  M_s                         650\\.0$"
  --no-file kestrom.err
  -- i=trip_cube.k)
# A damage property of failure type 2 splits nodes and runs; failure types
# of 8 and above name no failure handling and stop the build at that field.
kestrom_deck(materials_damage_property_of_failure_type_2_runs 0
  --copy ${_mat}/refused_damage.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=refused_damage.k)
kestrom_deck(materials_damage_property_of_failure_type_8_stops 1
  --put deck.k "*KEYWORD\\n*TIME\\n0.01, 0.0, 0.0, 1.0e-3\\n*MAT_ELASTIC\\n1, 7850.0, 2.1e11, 0.3, 7\\n*PROP_DAMAGE_STRAIN\\n\"strain\"\\n7, 8\\n0.01\\n*END\\n"
  --expect "^ Error in command \\*PROP_DAMAGE_STRAIN at line 8,2 in file deck\\.k$"
  --expect "^ Invalid damage type$"
  --expect "^ Failure types 8 and above are not defined$"
  --reject "Termination at time"
  -- i=deck.k)
# A negative largest principal strain at failure would damage every
# compressed point at once: the build stops at that field.
kestrom_deck(materials_negative_principal_strain_limit_stops 1
  --put deck.k "*KEYWORD\\n*TIME\\n0.01, 0.0, 0.0, 1.0e-3\\n*MAT_ELASTIC\\n1, 7850.0, 2.1e11, 0.3, 7\\n*PROP_DAMAGE_STRAIN\\n\"strain\"\\n7, 3\\n0.0, -0.01\\n*END\\n"
  --expect "^ Error in command \\*PROP_DAMAGE_STRAIN at line 9,2 in file deck\\.k$"
  --expect "^ Invalid value$"
  --reject "Termination at time"
  -- i=deck.k)
kestrom_deck(materials_equation_of_state_is_refused 2
  --copy ${_mat}/refused_eos.k
  --expect "^ Error in command \\*EOS at line 8 in file refused_eos\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=refused_eos.k)
kestrom_deck(materials_duplicate_id_reports_both_commands 1
  --copy ${_mat}/duplicate_id.k
  --grep kestrom.err "^#E#MAT_ELASTIC#duplicate_id\\.k#5,1#Multiply defined material ID \\(5\\)#$"
  --grep kestrom.err "^#E#MAT_JC#duplicate_id\\.k#7,1#Multiply defined material ID \\(5\\)#$"
  -- i=duplicate_id.k)
