# Material and part input that leaves the model meaningless stops in the model
# build with exit code 1 and a message naming the command, the line and the
# field; the zero values that mean "none" or "default" keep their meaning.
# Each deck is written into the run folder: "*KEYWORD", "*TIME" and its card
# on lines 1 to 3, the body from line 4, then the one-hexahedron mesh of part 1.
set(_bim ${KESTROM_DECKS}/bad_input_materials)
set(_bim_head "*KEYWORD\\n*TIME\\n1.0e-5\\n")
set(_bim_tail "*INCLUDE\\ncube.inc\\n*END\\n")
set(_bim_part "*PART\\n\"block\"\\n1, 1\\n")
set(_bim_jc "*MAT_JC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n")
set(_bim_elastic "*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n")

# kestrom_bad_material(name body command line,field text): the deck stops
# with the message at that line and field.
function(kestrom_bad_material name body command position text)
  kestrom_deck(bad_input_materials_${name} 1
    --copy ${_bim}/cube.inc
    --put deck.k "${_bim_head}${body}${_bim_tail}"
    --expect "^ Error in command \\*${command} at line ${position} in file deck\\.k$"
    --expect "^ ${text}$"
    --grep kestrom.err "^#E#${command}#deck\\.k#${position}#${text}#$"
    --reject "^ Termination at time"
    -- i=deck.k)
endfunction()

# Johnson-Cook: the yield card (line 7) left out, a card without strength,
# and each constant that must not be negative, at its field; card 3 (line 8)
# holds Cp and k. Without a title the card lines move up by one.
kestrom_bad_material(jc_yield_card_left_out "${_bim_jc}${_bim_part}"
  MAT_JC 7,1 "No input has been defined")
kestrom_bad_material(jc_without_strength "${_bim_jc}0.0, 0.0, 0.36, 0.022\\n${_bim_part}"
  MAT_JC 7,1 "Invalid number")
kestrom_bad_material(jc_negative_a "${_bim_jc}-3.5e8, 2.75e8, 0.36\\n${_bim_part}"
  MAT_JC 7,1 "Invalid number")
kestrom_bad_material(jc_negative_b "${_bim_jc}3.5e8, -2.75e8, 0.36\\n${_bim_part}"
  MAT_JC 7,2 "Invalid number")
kestrom_bad_material(jc_negative_n "${_bim_jc}3.5e8, 2.75e8, -0.36\\n${_bim_part}"
  MAT_JC 7,3 "Invalid number")
kestrom_bad_material(jc_negative_c "${_bim_jc}3.5e8, 2.75e8, 0.36, -0.022\\n${_bim_part}"
  MAT_JC 7,4 "Invalid number")
kestrom_bad_material(jc_negative_m "${_bim_jc}3.5e8, 2.75e8, 0.36, 0.022, -1.0\\n${_bim_part}"
  MAT_JC 7,5 "Invalid number")
kestrom_bad_material(jc_negative_reference_rate
  "${_bim_jc}3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, -1.0\\n${_bim_part}"
  MAT_JC 7,8 "Invalid number")
kestrom_bad_material(jc_negative_heat_capacity
  "${_bim_jc}3.5e8, 2.75e8, 0.36\\n-450.0\\n${_bim_part}"
  MAT_JC 8,1 "Invalid number")
kestrom_bad_material(jc_negative_heat_fraction
  "${_bim_jc}3.5e8, 2.75e8, 0.36\\n0.0, -0.9\\n${_bim_part}"
  MAT_JC 8,2 "Invalid number")
kestrom_bad_material(jc_negative_a_without_title
  "*MAT_JC\\n1, 7850.0, 2.1e11, 0.3\\n-3.5e8, 2.75e8, 0.36\\n${_bim_part}"
  MAT_JC 6,1 "Invalid number")

# A value only in columns 81-90, past the last of the card's eight fields
# of ten columns, is refused at field 9 rather than taken as the first field.
kestrom_bad_material(jc_value_only_past_the_card
  "${_bim_jc}                                                                                     3.5e8\\n${_bim_part}"
  MAT_JC 7,9 "Invalid input format")

# Elastic: a negative viscosity or filter time constant, a positive pressure
# cut-off.
kestrom_bad_material(elastic_negative_viscosity "${_bim_elastic}0.0, 0.0, -10.0\\n${_bim_part}"
  MAT_ELASTIC 7,3 "Invalid number")
kestrom_bad_material(elastic_negative_filter_time
  "${_bim_elastic}0.0, 0.0, 10.0, -1.0e-6\\n${_bim_part}"
  MAT_ELASTIC 7,4 "Invalid number")
kestrom_bad_material(elastic_positive_pressure_cut_off
  "${_bim_elastic}0.0, 0.0, 0.0, 0.0, 0.0, 1.0e8\\n${_bim_part}"
  MAT_ELASTIC 7,6 "Invalid number")

# The end-of-material check names the data line (line 6, after the title),
# not the title line.
kestrom_bad_material(density_on_the_data_line
  "*MAT_ELASTIC\\n\"steel\"\\n1, -7850.0, 2.1e11, 0.3\\n${_bim_part}"
  MAT_ELASTIC 6,2 "Invalid density")
kestrom_bad_material(modulus_on_the_data_line
  "*MAT_JC\\n\"steel\"\\n1, 7850.0, 0.0, 0.3\\n3.5e8, 2.75e8, 0.36\\n${_bim_part}"
  MAT_JC 6,3 "Invalid Young's modulus")
kestrom_bad_material(poisson_ratio_on_the_data_line
  "*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.5\\n${_bim_part}"
  MAT_ELASTIC 6,4 "Invalid Poisson's ratio")

# A part with elements and a blank or zero material field, with and without
# its title line (the data line is line 9 or 8); an unknown material ID is
# named at the same field.
kestrom_bad_material(part_with_elements_without_material
  "${_bim_elastic}*PART\\n\"block\"\\n1, 0\\n" PART 9,2 "Invalid material ID")
kestrom_bad_material(part_with_elements_blank_material
  "${_bim_elastic}*PART\\n1\\n" PART 8,2 "Invalid material ID")
kestrom_bad_material(part_with_unknown_material
  "${_bim_elastic}*PART\\n\"block\"\\n1, 7\\n" PART 9,2 "Invalid material ID \\(7\\)")

# Accepted: Johnson-Cook without rate and thermal effects (C and m 0), the
# reference rate by default (eps0 0 becomes 1 per second) and hardening from
# zero (A 0, B > 0); an elastic tension cut-off; a part without elements and
# without material beside the meshed part.
kestrom_deck(bad_input_materials_zero_means_default 0
  --copy ${_bim}/cube.inc
  --put deck.k "${_bim_head}${_bim_jc}0.0, 2.75e8, 0.36, 0.0, 0.0, 293.0, 0.0, 0.0\\n*MAT_ELASTIC\\n2, 7850.0, 2.1e11, 0.3\\n0.0, 0.0, 0.0, 0.0, 0.0, -1.0e8\\n${_bim_part}*PART\\n\"empty\"\\n5, 0\\n${_bim_tail}"
  --expect "^ Termination at time +1e-05$"
  --grep kestrom.info "^  eps0 +1\\.0$"
  --grep kestrom.info "^  pc +-1\\.0000E\\+08$"
  --no-file kestrom.err
  -- i=deck.k)
