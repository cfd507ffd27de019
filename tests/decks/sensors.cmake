# Point sensors through the real executable: the sensor file's header and
# title table, rows of a block in uniform motion, expressions that read a
# sensor, and the faults of the set-up.
set(_sensors ${KESTROM_DECKS}/sensors)

# kestrom_sensor_case(name rc checks... -- args...): see sensors/run_sensor_case.sh.
function(kestrom_sensor_case name rc)
  add_test(NAME deck.sensors.${name}
           COMMAND ${_sensors}/run_sensor_case.sh $<TARGET_FILE:kestrom> ${rc} ${ARGN})
  set_tests_properties(deck.sensors.${name} PROPERTIES TIMEOUT 180)
endfunction()

# A block at uniform v0 = (8, -4, 2): every sensor shows the displacement
# v0 t and the velocity v0 to the printed digits and no stress; the header
# and title table as written; the face sensor snapped onto x = 0.125.
kestrom_sensor_case(uniform_motion 0
  --copy ${_sensors}/moving_block.k
  --header sensor.out ${_sensors}/moving_block_sensor_header.txt
  --columns sensor.out
  --rows sensor.out ${_sensors}/uniform_motion_rows.awk
  -- i=moving_block.k)

# A nodal force whose function reads the sensor's x-displacement: off while
# 8 t < 0.0004, on within one cycle of t = 5e-5 (the sensors update after the
# loads, so the load of a cycle sees the previous cycle's record).
kestrom_sensor_case(expression_reads_sensor 0
  --copy ${_sensors}/sensor_switches_force.k
  --rows load_force.out ${_sensors}/force_switch_rows.awk
  -- i=sensor_switches_force.k)

# Faults of the set-up: each names the command, its line and field.
kestrom_sensor_case(duplicate_ids 1
  --copy ${_sensors}/duplicate_ids.k
  --expect "Error in command \\*OUTPUT_SENSOR at line 28,1 in file duplicate_ids.k"
  --expect "Error in command \\*OUTPUT_SENSOR at line 30,1 in file duplicate_ids.k"
  --expect "Multiply defined sensor ID \\(5\\)"
  -- i=duplicate_ids.k)
kestrom_sensor_case(unknown_part 1
  --copy ${_sensors}/unknown_part.k
  --expect "Error in command \\*OUTPUT_SENSOR at line 28,2 in file unknown_part.k"
  --expect "Invalid part ID \\(9\\)"
  -- i=unknown_part.k)
kestrom_sensor_case(unknown_system 1
  --copy ${_sensors}/unknown_system.k
  --expect "Error in command \\*OUTPUT_SENSOR at line 28,7 in file unknown_system.k"
  --expect "Invalid coordinate system ID \\(3\\)"
  -- i=unknown_system.k)
# Discrete-particle and SPH sensors without a particle domain: refused by
# name before the build, no sensor file.
kestrom_sensor_case(unbuilt_kinds 2
  --copy ${_sensors}/unbuilt_kinds.k
  --expect "Error in command \\*OUTPUT_SENSOR at line 28,2 in file unbuilt_kinds.k"
  --expect "Error in command \\*OUTPUT_SENSOR at line 30,2 in file unbuilt_kinds.k"
  --expect "not available in this version"
  --no-file sensor.out
  -- i=unbuilt_kinds.k)

# Uniaxial stress: the point sensor's stress, von Mises stress, pressure and
# first principal stress; part sensors give the volume-weighted mean over
# their own part; the title table and header of sensor_part.out.
kestrom_sensor_case(uniaxial_stress 0
  --copy ${_sensors}/stressed_parts.k
  --rows sensor.out ${_sensors}/stressed_parts_rows.awk
  --rows sensor_part.out ${_sensors}/stressed_parts_rows.awk
  --header sensor_part.out ${_sensors}/stressed_parts_part_header.txt
  --columns sensor_part.out
  --columns sensor.out
  -- i=stressed_parts.k)
# A part sensor of an unknown part stops rather than writing zeros.
kestrom_sensor_case(unknown_sensor_part 1
  --copy ${_sensors}/unknown_sensor_part.k
  --expect "Error in command \\*OUTPUT_SENSOR_PART at line 61,2 in file unknown_sensor_part.k"
  --expect "Invalid part ID \\(9\\)"
  -- i=unknown_sensor_part.k)

# User outputs: the curves at the row times in single precision, "#.Time"
# for the time abscissa, dotted titles made "_", a "/" in a title kept out
# of the path, three curves in rows of four 13-character fields.
kestrom_sensor_case(user_outputs 0
  --copy ${_sensors}/user_outputs.k
  --header blast_test_12.out ${_sensors}/user_outputs_blast_header.txt
  --rows blast_test_12.out ${_sensors}/user_outputs_rows.awk
  --rows ___up_3.out ${_sensors}/user_outputs_rows.awk
  --grep ___up_3.out "^#\\.STROKE"
  --no-file ../up_3.out
  -- i=user_outputs.k)

# Collections: the function 1 integrated over an element gives its volume,
# averaged gives 1; the function x at the nodes gives their x in a table file
# per output (_0001.txt, _0002.txt ...); output timing 0 writes only on the
# result interval.
kestrom_sensor_case(collections 0
  --copy ${_sensors}/collections.k
  --rows vol_1.out ${_sensors}/collections_volume.awk
  --rows avg_2.out ${_sensors}/collections_one.awk
  --rows parts_4.out ${_sensors}/collections_one.awk
  --grep vol_1.out "^#!element 1 +$"
  --rows xs_3_0001.txt ${_sensors}/collections_table.awk
  --rows xs_3_0002.txt ${_sensors}/collections_table.awk
  --grep xs_3_0001.txt "^#  Node ID        Value$"
  --grep xs_3_0002.txt "^# Time =  0\\.[0-9]+E-04$"
  --rows parts_4.out ${_sensors}/collections_result_interval.awk
  --grep parts_4.out "^#!part 1 +$"
  -- i=collections.k)

# Sensors given in a shifted, rotated fixed system: positions, displacements
# and velocities in its axes, from its origin (flag 0) or the global origin
# (flag 1).
kestrom_sensor_case(local_system 0
  --copy ${_sensors}/local_system.k
  --rows sensor.out ${_sensors}/local_system_rows.awk
  --grep kestrom.info "^  Displacement output +relative local system$"
  --grep kestrom.info "^  Displacement output +relative global system$"
  -- i=local_system.k)
# A check run without log files (m=1) writes no sensor file.
kestrom_sensor_case(no_file_without_logs 0
  --copy ${_sensors}/moving_block.k
  --no-file sensor.out
  -- i=moving_block.k m=1)
# A collection naming a function that does not exist stops.
kestrom_sensor_case(collection_unknown_function 1
  --copy ${_sensors}/collection_unknown_function.k
  --expect "Error in command \\*OUTPUT_USER_COLLECTION at line 34,4 in file collection_unknown_function.k"
  --expect "Invalid function ID \\(77\\)"
  -- i=collection_unknown_function.k)

# A user output whose file cannot be written stops the run naming the file
# with the result-file message (not the message of the same number that a
# command context would choose).
kestrom_deck(user_output_file_not_written 1
  --copy ${_sensors}/user_outputs.k --mkdir blast_test_12.out
  --expect "^ ASCII result file: blast_test_12\\.out$"
  --expect "^ Error: Can not open ASCII result file$"
  --reject "Too large distance tolerance"
  --reject "Termination at time"
  -- i=user_outputs.k)
