# Script sensors wait for the script engine: a deck with one is refused
# before the build at the command's line, and no history file is written. The sensors
# themselves are tested in process (tests/model/script_sensor_test.cpp).
add_test(NAME deck.script_sensors.refused
         COMMAND ${KESTROM_DECKS}/sensors/run_sensor_case.sh $<TARGET_FILE:kestrom> 2
                 --copy ${KESTROM_DECKS}/script_sensors/refused.k
                 --expect "Error at line 25 in file refused.k"
                 --expect "not available in this version"
                 --no-file probe_7.out
                 -- i=refused.k)
set_tests_properties(deck.script_sensors.refused PROPERTIES TIMEOUT 180)
