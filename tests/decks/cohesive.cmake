# Cohesive cracks and fragments: the waves-meeting bar with a middle band of
# a 2017 concrete carrying a cohesive law cracks at its middle plane, takes
# the work under the whole cohesive curve into the fracture column, keeps
# its energy balance (also with its element stages on the device) and
# writes one fragment before the crack and its two halves once its pairs
# are fully open into the result frames; dumped while
# its pairs are half open it continues bitwise, and 1 and 8 threads give the
# same run; an expanding ring breaks into about as many fragments as the
# energy estimate at three resolutions, converged between the two finest,
# keeping its mass and momentum; the last frame of a run ended by a
# termination function lists its fragments, and so does a frame that a
# result-interval curve makes due; a bar pulled until its pairs part, then
# pushed back until its faces close, keeps its two halves and continues
# bitwise from a dump between the two.
set(_cohesive ${KESTROM_DECKS}/cohesive)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cohesive_python ${Python3_EXECUTABLE})
else()
  set(_cohesive_python python3)
endif()

function(cohesive_case name)
  add_test(NAME deck.cohesive_${name}
           COMMAND ${_cohesive_python} ${_cohesive}/run_case.py $<TARGET_FILE:kestrom> ${ARGN})
  # The sanitizer build runs the ring about eight minutes.
  if(KESTROM_SANITIZE)
    set(_cohesive_timeout 1800)
  else()
    set(_cohesive_timeout 180)
  endif()
  set_tests_properties(deck.cohesive_${name} PROPERTIES TIMEOUT ${_cohesive_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endfunction()

cohesive_case(bar_cracks_at_its_middle_into_two_fragments bar)
cohesive_case(bar_with_its_element_stages_on_the_device_keeps_its_balance device)
cohesive_case(bar_dumped_half_open_continues_bitwise continued)
cohesive_case(expanding_ring_fragments_keep_mass_and_momentum ring)
cohesive_case(bar_ended_by_a_termination_function_keeps_its_fragments terminated)
cohesive_case(frame_made_due_by_an_interval_curve_lists_its_fragments interval)
cohesive_case(bar_parted_and_closed_again_keeps_two_halves_and_continues_bitwise reclosed)
