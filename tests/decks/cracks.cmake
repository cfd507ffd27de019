# Cracks opened by node splitting: a bar pulled at both ends cracks across
# its middle where and when the two stress waves meet above the strength,
# and not below it, by the strain criterion and by the brittle measure, and
# with its pulled ends splittable too; a free block spinning and stretching
# cracks in many places and keeps its momentum and energy; blocks breaking up into
# fragments stay bounded; a time step that falls mid-run keeps the balance;
# FRAGMENT_CLEANUP erodes the light fragments' elements of its part once.
set(_cracks ${KESTROM_DECKS}/cracks)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cracks_python ${Python3_EXECUTABLE})
else()
  set(_cracks_python python3)
endif()

function(cracks_case name)
  add_test(NAME deck.cracks_${name}
           COMMAND ${_cracks_python} ${_cracks}/run_case.py $<TARGET_FILE:kestrom> ${ARGN})
  set_tests_properties(deck.cracks_${name} PROPERTIES TIMEOUT 180)
endfunction()

cracks_case(waves_meeting_above_the_strength_open_one_crack waves 1.2)
cracks_case(waves_meeting_below_the_strength_open_none waves 0.8)
cracks_case(brittle_measure_reaching_one_opens_one_crack waves 1.2 brittle)
cracks_case(brittle_measure_below_one_opens_none waves 0.8 brittle)
cracks_case(brittle_measure_on_the_device_opens_one_crack waves 1.2 brittle device)
cracks_case(splittable_ends_moved_by_node_sets_open_one_crack waves 1.2 strain ends)
cracks_case(splittable_ends_moved_by_node_sets_below_the_strength_open_none waves 0.8 strain ends)
cracks_case(free_block_keeps_momentum_and_energy conservation)
cracks_case(free_blocks_breaking_up_stay_bounded fragments)
cracks_case(falling_time_step_keeps_the_energy_balance step_falls)
cracks_case(fragment_cleanup_erodes_light_fragments_once cleanup)
