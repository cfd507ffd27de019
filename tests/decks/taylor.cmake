# Taylor impact of the example's copper rod (examples/taylor_bar.py), on a
# coarse copy of its mesh: 756 elements, 3 x 3 across the core and two rings
# outside it, 36 layers. The published results of this benchmark are a final
# length of 21.4-21.7 mm and a mushroom radius of 7.0-7.2 mm. Refining the mesh
# (756, 2,160 and 7,560 elements) moves the length by less than 0.05 mm and the
# radius by less than 0.1 mm, which the coarse mesh under-predicts because its
# edge node is a vertex of a two-ring polygon: the bands are the published ones
# widened by 0.1 mm on each side. The energy balance holds within 2 %, the
# volume within 1.5 %, and "energy.out" is the same byte for byte at one thread
# and at up to four.
add_test(NAME deck.taylor.copper_rod_on_a_rigid_wall
         COMMAND ${KESTROM_DECKS}/taylor/run_taylor_case.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py 3 2 36 21.3 21.8 6.9 7.3)
# Under the sanitizers the four runs take about ten times as long.
if(KESTROM_SANITIZE)
  set(_kestrom_taylor_timeout 2400)
else()
  set(_kestrom_taylor_timeout 600)
endif()
set_tests_properties(deck.taylor.copper_rod_on_a_rigid_wall PROPERTIES
                     TIMEOUT ${_kestrom_taylor_timeout})
# The same rod with the element bodies kept to their AVX2 build and to two
# lanes: bitwise the run with the builds the processor chooses (AVX-512VL where
# it has it), at one thread and at four.
add_test(NAME deck.taylor.lane_builds_give_the_same_bits
         COMMAND ${KESTROM_DECKS}/taylor/run_lane_builds_case.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py 3 2 36)
set_tests_properties(deck.taylor.lane_builds_give_the_same_bits PROPERTIES
                     TIMEOUT ${_kestrom_taylor_timeout})
