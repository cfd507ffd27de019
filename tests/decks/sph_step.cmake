# ---- SPH sensors and particle files -----------------------------------------------------
# A check run takes each sensor and the particle files and heads the sensor
# files of the file-name table; a normal run reaches its end time and
# writes the sensor files.
kestrom_deck(sph_sensors_check 0
  --copy ${KESTROM_DECKS}/sph/sensors.k
  --expect "^ Check run finished"
  --grep sph_sensor_pressure.out "^#! Pressure \\{Pressure \\[Pa\\]\\}$"
  --grep sph_sensor_pressure.out "^#    time    \\|   id    \\|  pressure  \\|$"
  --grep sph_sensor_water_level.out "^#! Water level \\{Coordinate \\[m\\]\\}$"
  --grep sph_sensor_flow.out "^#! Flow \\{Mass \\[kg\\]\\}$"
  -- i=sensors.k m=4)
kestrom_deck(sph_sensors_normal_run 0
  --copy ${KESTROM_DECKS}/sph/sensors.k
  --expect "^ Termination at time  0\\.001$"
  --grep sph_sensor_pressure.out "^#! Pressure \\{Pressure \\[Pa\\]\\}$"
  -- i=sensors.k)
# The refusals of the sensor set-up name their command and the card and field
# of the value (exit code 1).
foreach(_case
    "no_gravity|\\*SPH_SENSOR_WATER_LEVEL at line 3[0-9]|measured along the first \\*LOAD_GRAVITY"
    "five_flows|at line 42|No more than 4 SPH_FLOW_SENSORS allowed"
    "zero_id|at line 40,1|\\*SPH_SENSOR_STATE: a sensor ID of 0 would end the list"
    "no_bins|at line 44,5|\\*SPH_SENSOR_SHAPED_CHARGE: the jet needs at least one bin"
    "zero_jet|at line 44,2|\\*SPH_SENSOR_SHAPED_CHARGE: the jet direction is zero")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _name)
  list(GET _case 1 _context)
  list(GET _case 2 _text)
  kestrom_deck(sph_sensors_${_name} 1
    --copy ${KESTROM_DECKS}/sph/sensors_${_name}.k
    --expect "^ Error (in command )?${_context} in file sensors_${_name}\\.k$"
    --expect "${_text}"
    -- i=sensors_${_name}.k m=1)
endforeach()
# Without *SPH a sensor is refused by name, not left to measure nothing.
kestrom_deck(sph_sensor_without_sph 2
  --copy ${KESTROM_DECKS}/sph/sensor_without_sph.k
  --expect "^ Error in command \\*SPH_SENSOR_PRESSURE at line 11 in file sensor_without_sph\\.k$"
  --expect "^  The command measures SPH particles, and the deck has no \\*SPH\\.$"
  -- i=sensor_without_sph.k)
# A free-falling block of water (0.1 x 0.04 x 0.1 m, 400 particles, centre at
# z = 0.55 m): the centre of gravity in "part.out" at 0.55 - g t^2 / 2 within
# one step's fall g t dt (the rows read the particles one step after their
# time; dt = 0.70 ms, bound 0.75 ms), x and y of the centre at the block's,
# the momentum its mass times its velocity.
add_test(NAME deck.sph_free_fall_part_rows
         COMMAND bash -c "set -e; w=$(mktemp -d); trap 'rm -rf $w' EXIT; \
cp ${KESTROM_DECKS}/sph/free_fall.k $w/; (cd $w && \"$0\" i=free_fall.k >/dev/null); \
awk 'function a(x) { return x < 0 ? -x : x } \
$1 !~ /#/ && $2 == 1 && $1 > 0.01 { f = 4.905 * $1 * $1; n++; \
if (a($24 - 0.55 + f) > 9.81 * $1 * 7.5e-4 || a($22 - 0.05) > 1e-6 || a($23 - 0.02) > 1e-6) bad++; \
if (a($18 - $4 * $15) > 1e-4 * a($18)) bad++ } \
END { if (n < 15 || bad > 0) exit 1 }' $w/part.out" $<TARGET_FILE:kestrom>)
set_tests_properties(deck.sph_free_fall_part_rows PROPERTIES ENVIRONMENT OMP_NUM_THREADS=2)
