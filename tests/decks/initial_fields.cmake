# Initial damage and yield-stress fields and heat-affected zones, through the
# real executable, against known answers.
set(_if ${KESTROM_DECKS}/initial_fields)

# The constant function 0.3 as the damage of part 2 of two stacked blocks:
# all eight points of element 2 carry 0.3, those of element 1 none.
kestrom_deck(initial_damage_function_on_one_part 0
  --copy ${_if}/function_two_parts.k --copy ${_if}/two_blocks.k
  --expect "^ Termination at time"
  --grep element.out "^ 0\\.000000E\\+00 +2 +1 .* 0\\.30000E\\+00$"
  --grep element.out "^ 0\\.000000E\\+00 +2 +8 .* 0\\.30000E\\+00$"
  --grep element.out "^ 0\\.000000E\\+00 +1 +1 .*  0\\.00000E\\+00$"
  --grep element.out "^ 0\\.000000E\\+00 +1 +8 .*  0\\.00000E\\+00$"
  --grep kestrom.info "^\\[ INITIAL DAMAGE FUNCTION \\]$"
  --grep kestrom.info "^  fid +4$"
  -- i=function_two_parts.k)

# A heat-affected zone next to a weld element: the damage of the curve at
# 0.999 of the distance (0.197472 and 0.053278 at the two point planes) ...
kestrom_deck(initial_state_haz_damage_at_points 0
  --copy ${_if}/haz_jc_pull.k
  --grep element.out "^ 0\\.000000E\\+00 +1 +1 .* 0\\.19747E\\+00$"
  --grep element.out "^ 0\\.000000E\\+00 +1 +2 .* 0\\.53278E-01$"
  --grep kestrom.info "^\\[ INITIAL STATE HAZ \\]$"
  --grep kestrom.info "^  Weld entity type +Part$"
  --grep kestrom.info "^  Damage curve ID +62$"
  -- i=haz_jc_pull.k)
# ... and the yield stress, read back from the flow stress of the pulled
# block: w + (B + A - w) ep^n with w = 1.242023e8 and 1.357377e8 Pa.
add_test(NAME deck.initial_state_haz_jc_yield
         COMMAND ${KESTROM_DECKS}/initial_states/run_yield_case.sh $<TARGET_FILE:kestrom>
                 ${_if}/haz_jc_pull.k 2.0e8 4.0e8 0.5 0.0 200 1.242023e8 1.357377e8)
set_tests_properties(deck.initial_state_haz_jc_yield PROPERTIES TIMEOUT 180)

# A random yield stress whose bounds meet sets w = 1.3e8 Pa at every point.
add_test(NAME deck.initial_yield_stress_bounds_jc_yield
         COMMAND ${KESTROM_DECKS}/initial_states/run_yield_case.sh $<TARGET_FILE:kestrom>
                 ${_if}/yield_bounds_jc_pull.k 2.0e8 4.0e8 0.5 0.0 200 1.3e8 1.3e8)
set_tests_properties(deck.initial_yield_stress_bounds_jc_yield PROPERTIES TIMEOUT 180)

# The same seed gives the same damage field, another seed another.
add_test(NAME deck.initial_damage_random_seeded
         COMMAND ${_if}/run_seed_case.sh $<TARGET_FILE:kestrom> ${_if}/random_seeded.k)
set_tests_properties(deck.initial_damage_random_seeded PROPERTIES TIMEOUT 300)
kestrom_deck(initial_damage_random_echo 0
  --copy ${_if}/random_seeded.k
  --grep kestrom.info "^\\[ INITIAL DAMAGE RANDOM \\]$"
  --grep kestrom.info "^  A +40\\.0$"
  --grep kestrom.info "^  R +1\\.2$"
  --grep kestrom.info "^  did +0$"
  -- i=random_seeded.k)

# Faults of the commands stop the run by name, with exit code 1.
function(initial_field_stop name command card text)
  set(where "in command \\*${command} ")
  kestrom_deck(initial_field_stops_${name} 1
    --copy ${_if}/two_blocks.k
    --put deck.k "*KEYWORD\n*INCLUDE\ntwo_blocks.k\n*CURVE\n7\n0.0, 1.0\n1.0, 2.0\n*PATH\n3\n0.0, 0.0, 3.0\n1.0, 0.0, 3.0\n*${command}\n${card}\n*END\n"
    --expect "^ Error ${where}at line [0-9]+,[0-9]+ in file deck\\.k$"
    --expect "^ ${text}$"
    --reject "Termination at time"
    -- i=deck.k)
endfunction()
initial_field_stop(haz_curve INITIAL_STATE_HAZ "6, 2, 6, 1, 7, 9" "Invalid curve/function ID \\(9\\)")
initial_field_stop(haz_part_set INITIAL_STATE_HAZ "7, 4, 6, 1, 7, 0" "Invalid part set ID \\(4\\)")
initial_field_stop(haz_part INITIAL_STATE_HAZ "6, 2, 6, 5, 7, 0" "Invalid part ID \\(5\\)")
initial_field_stop(haz_path INITIAL_STATE_HAZ "-11, 8, 6, 1, 7, 0" "Invalid path ID \\(8\\)")
initial_field_stop(haz_entity_type INITIAL_STATE_HAZ "6, 2, 9, 1, 7, 0" "Invalid entity type \\(9\\)")
initial_field_stop(random_entity_type INITIAL_DAMAGE_RANDOM "4, 1, 1.0, 1.0, 1.0, 0.0, 0, 0" "Invalid entity type \\(4\\)")
initial_field_stop(random_part INITIAL_DAMAGE_RANDOM "6, 5, 1.0, 1.0, 1.0, 0.0, 0, 0" "Invalid part ID \\(5\\)")
initial_field_stop(random_curve INITIAL_DAMAGE_RANDOM "6, 1, 1.0, 1.0, 1.0, 0.0, 8, 0" "Invalid curve/function ID \\(8\\)")
initial_field_stop(random_material INITIAL_DAMAGE_RANDOM "2, 9, 1.0, 1.0, 1.0, 0.0, 0, 0" "Invalid material ID \\(9\\)")
initial_field_stop(surface_geometry INITIAL_DAMAGE_SURFACE_RANDOM "9, 5, 1.0, 1.0, 1.0, 0.0, 0, 0" "Invalid geometry ID \\(5\\)")
initial_field_stop(function_zero INITIAL_DAMAGE_FUNCTION "6, 1, 0, 0" "Invalid curve/function ID \\(0\\)")
initial_field_stop(function_missing INITIAL_DAMAGE_FUNCTION "6, 1, 12, 0" "Invalid curve/function ID \\(12\\)")
initial_field_stop(yield_entity_type INITIAL_YIELD_STRESS_RANDOM "2, 1, 1.0, 1.0, 0.0, 0.0, 0.0" "Invalid entity type \\(2\\)")
initial_field_stop(yield_part_set INITIAL_YIELD_STRESS_RANDOM "7, 3, 1.0, 1.0, 0.0, 0.0, 0.0" "Invalid part set ID \\(3\\)")

