# Refinement at model build: a bar refined whole carries the wave of the bar
# meshed at double resolution by hand; a block refined on one half keeps a
# uniform stress across the interface, its hanging nodes tied to the coarse
# faces.
set(_refine ${KESTROM_DECKS}/refine)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_refine_python ${Python3_EXECUTABLE})
else()
  set(_refine_python python3)
endif()

function(refine_case name)
  add_test(NAME deck.refine_${name}
           COMMAND ${_refine_python} ${_refine}/run_case.py $<TARGET_FILE:kestrom> ${ARGN})
  set_tests_properties(deck.refine_${name} PROPERTIES TIMEOUT 180)
endfunction()

refine_case(bar_refined_whole_carries_the_wave_of_the_fine_bar bar)
refine_case(half_refined_block_keeps_uniform_stress_across_the_interface stretch)
refine_case(collapsed_plate_writes_the_golden_mesh_file collapse)
kestrom_deck(refine_collapse_of_an_unknown_part_stops 1
  --copy ${_refine}/collapse_unknown_part.k
  --expect "^ Error at line 26,2 in file collapse_unknown_part\\.k$"
  --expect "Invalid part ID"
  --no-file test_mesh.k --no-file test_mesh.k.tmp
  -- i=collapse_unknown_part.k)
