# Load and boundary-condition cards the model build refuses, each message
# naming the command, the line and the field.
set(_bil ${KESTROM_DECKS}/bad_input_loads)

kestrom_deck(bad_input_bc_motion_kind 1
  --copy ${_bil}/motion_kind.k
  --expect "^ Error in command \\*BC_MOTION at line 19,1 in file motion_kind\\.k$"
  --expect "^ Invalid value$"
  -- i=motion_kind.k)
kestrom_deck(bad_input_bc_motion_direction 1
  --copy ${_bil}/motion_direction.k
  --expect "^ Error in command \\*BC_MOTION at line 19,2 in file motion_direction\\.k$"
  --expect "^ Invalid definition of direction$"
  -- i=motion_direction.k)
