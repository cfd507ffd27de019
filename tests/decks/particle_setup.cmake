# The particle domain in check runs that keep it (m=12: log files and the
# particle domain): the title tables and the column records of the three
# particle result files, and every stop of the set-up naming its command.
set(_ps ${KESTROM_DECKS}/particle_setup)

# Air around a TNT sphere: both title tables and the air and HE columns
# marked "#!", the soil and SPH ones "#.".
kestrom_deck(particle_setup_result_file_headers 0
  --copy ${_ps}/air_tnt.k
  --same particle_sub_domain.out ${_ps}/air_tnt_sub_domain.golden
  --same particle_contact.out ${_ps}/air_tnt_contact.golden
  --same particle_domain.out ${_ps}/air_tnt_domain.golden
  --grep kestrom.info "^  Sub-domain type +High explosive$"
  -- i=air_tnt.k m=12)
# Air over the whole box: 1020 slots (1.02 x 1000), of which 1013 placed;
# the echo gives the placed share of the 1 m3 box, 1013 / 1020 = 0.993137,
# its mass 1.2 kg/m3 times that, 1.19176 kg, its internal energy 2.5202e5
# J/m3 times that, and the particle mass 1.2 / 1020.
kestrom_deck(particle_setup_air_box_echo 0
  --copy ${_ps}/air_box.k
  --grep kestrom.info "^  Total number of particles   1020$"
  --grep kestrom.info "^  Number of particles         1013$"
  --grep kestrom.info "^  Volume                      0\\.993137$"
  --grep kestrom.info "^  Mass                        1\\.19176$"
  --grep kestrom.info "^  Internal energy             2\\.5029E\\+05$"
  --grep kestrom.info "^  Particle mass               0\\.00117647$"
  -- i=air_box.k m=12)

# A normal run takes the domain and writes its history files; a check run
# without option bit 3 leaves the domain out.
kestrom_deck(particle_setup_taken_in_a_run 0
  --copy ${_ps}/air_box.k
  --count 0 "^ This command is not available in this version of the solver$"
  --file particle_domain.out --file particle_sub_domain.out
  -- i=air_box.k)
kestrom_deck(particle_setup_left_out_without_bit_3 0
  --copy ${_ps}/air_tnt.k
  --count 0 "^ This command is not available in this version of the solver$"
  --no-file particle_domain.out
  -- i=air_tnt.k m=4)

# Stops: deck, command, "line,field" and message, one row each.
set(_particle_stops
  "same_id|PARTICLE_AIR|14,1|Multiply defined sub-domain ID \\(3\\)"
  "flat_box|PARTICLE_DOMAIN|9,1|Invalid global domain dimensions \\(2\\)"
  "no_particles|PARTICLE_DOMAIN|8,3|Total number of particles is too small"
  "negative_count|PARTICLE_DOMAIN|8,3|Total number of particles is too small"
  "void_only|PARTICLE_DOMAIN|8,3|Total number of particles is too small"
  "bad_name|PARTICLE_HE|15,1|Invalid material type"
  "sph_material|PARTICLE_SPH|15,1|Invalid material ID \\(77\\)"
  "missing_geometry|PARTICLE_AIR|15,2|Invalid geometry ID \\(9\\)"
  "outside|PARTICLE_AIR|19,2|Geometry outside global domain or completely overlapped by other sub-domain"
  "large_id|PARTICLE_AIR|14,1|Invalid sub-domain ID \\(9999999\\)"
  "part_missing|PARTICLE_DOMAIN|8,2|Invalid part ID \\(5\\)"
  "part_set_missing|PARTICLE_DOMAIN|8,2|Invalid part set ID \\(5\\)"
  "entity_type|PARTICLE_DOMAIN|8,1|Invalid entity type \\(4\\)"
  "covolume|PARTICLE_HE|16,4|High explosive co-volume must be smaller than 0\\.74"
  "gamma|PARTICLE_HE|16,3|High explosive gamma must be larger than 1"
  "detonation_curve|PARTICLE_HE|15,6|Invalid curve/function ID \\(12\\)"
  "deactivation_curve|PARTICLE_AIR|15,8|Invalid function ID \\(14\\)"
  "soil_fill|PARTICLE_SOIL|16,5|High explosive co-volume must be smaller than 0\\.74"
  "no_units|PARTICLE_DOMAIN|6,1|Invalid unit system"
  "sph_csys|PARTICLE_SPH|20,1|Invalid coordinate system ID \\(99\\)"
  "stress_on_particles|INITIAL_STRESS_FUNCTION|24,3|Invalid curve/function ID \\(77\\)")
foreach(row ${_particle_stops})
  string(REPLACE "|" ";" _f "${row}")
  list(GET _f 0 _deck)
  list(GET _f 1 _command)
  list(GET _f 2 _where)
  list(GET _f 3 _text)
  kestrom_deck(particle_setup_stop_${_deck} 1
    --copy ${_ps}/${_deck}.k
    --expect "^ Error in command \\*${_command} at line ${_where} in file ${_deck}\\.k$"
    --expect "^ ${_text}$"
    -- i=${_deck}.k m=12)
endforeach()

# Frame 0 of a check run that writes the initial state (m=14): the particle
# groups of the result database hold the particles as placed.
add_test(NAME deck.particle_setup_frame_zero_records
         COMMAND python3 ${_ps}/frame_zero.py $<TARGET_FILE:kestrom> ${_ps}/air_tnt.k)
set_tests_properties(deck.particle_setup_frame_zero_records PROPERTIES TIMEOUT 300)

# A detonation point under an include transformation scaling by 0.1: the
# point (0.01, 0.05, 0.02) and radius 0.05 are echoed as 0.001, 0.005, 0.002
# and 0.005.
kestrom_deck(particle_setup_detonation_point_transformed 0
  --copy ${_ps}/detonation_scaled.k
  --grep kestrom.info "^  xd                          0\\.001$"
  --grep kestrom.info "^  yd                          0\\.005$"
  --grep kestrom.info "^  zd                          0\\.002$"
  --grep kestrom.info "^  R                           0\\.005$"
  -- i=detonation_scaled.k m=12)
add_test(NAME deck.particle_setup_frame_zero_sph_records
         COMMAND python3 ${_ps}/frame_zero.py $<TARGET_FILE:kestrom> ${_ps}/sph_frame.k --sph)
set_tests_properties(deck.particle_setup_frame_zero_sph_records PROPERTIES TIMEOUT 300)
