# Wall-thickness sensors through the real executable: the header of
# sensor_thickness.out, the thickness of a moving plate and of a curved tube
# wall, "thicks" in an expression, and the faults of the set-up.
set(_thickness ${KESTROM_DECKS}/thickness)

function(kestrom_thickness_case name rc)
  add_test(NAME deck.thickness.${name}
           COMMAND ${KESTROM_DECKS}/sensors/run_sensor_case.sh $<TARGET_FILE:kestrom> ${rc} ${ARGN})
  set_tests_properties(deck.thickness.${name} PROPERTIES TIMEOUT 180)
endfunction()

# A plate of thickness 2 in uniform motion: 2 along the normal of the nearer
# face, 0 before tb, a fixed point that stays put; the user output of
# "thicks(5)" shows 2 in every row.
kestrom_thickness_case(moving_plate 0
  --copy ${_thickness}/plate.k
  --header sensor_thickness.out ${_thickness}/plate_header.txt
  --columns sensor_thickness.out
  --rows sensor_thickness.out ${_thickness}/plate_rows.awk
  --rows thickness_21.out ${_thickness}/user_rows.awk
  -- i=plate.k)
# A tube wall of 27-node hexahedra: b - a within 1e-4, with the projection
# onto the curved faces and with a preferred direction.
kestrom_thickness_case(quadratic_tube 0
  --copy ${_thickness}/quadratic_tube.k
  --columns sensor_thickness.out
  --rows sensor_thickness.out ${_thickness}/tube_rows.awk
  -- i=quadratic_tube.k)
kestrom_thickness_case(duplicate_ids 1
  --copy ${_thickness}/duplicate_ids.k
  --expect "Error in command \\*OUTPUT_SENSOR_THICKNESS at line 128,1 in file duplicate_ids.k"
  --expect "Multiply defined sensor ID \\(8\\)"
  -- i=duplicate_ids.k)
kestrom_thickness_case(unknown_part 1
  --copy ${_thickness}/unknown_part.k
  --expect "Error in command \\*OUTPUT_SENSOR_THICKNESS at line 124,2 in file unknown_part.k"
  --expect "Invalid part ID \\(9\\)"
  -- i=unknown_part.k)
