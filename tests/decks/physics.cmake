# Physics of whole runs through the real executable, each checked against the
# answer of physics (analytic solutions, conservation, symmetry) by
# physics/run_physics_case.py:
# - free fall: every node at z0 - g t^2 / 2, no strain, the balance only the
#   half-step lag of the kinetic energy;
# - wave in a bar: the front reaches the free end at L/c, which then moves at
#   twice the drive velocity; the driven end feels rho c v A;
# - patch test: distorted hexahedra under a homogeneous motion carry its
#   strain and stress at every integration point;
# - spinning block: energy, momentum, spin and the path of the centre of
#   gravity of a free block thrown with a spin.
set(_physics ${KESTROM_DECKS}/physics)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_physics_python ${Python3_EXECUTABLE})
else()
  set(_physics_python python3)
endif()

foreach(case free_fall wave_bar patch_test spinning_block)
  add_test(NAME deck.physics.${case}
           COMMAND ${_physics_python} ${_physics}/run_physics_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_physics}/${case}.k)
  # The wave bar's 50 elements run the element stages on all threads; on a
  # busy machine threads that spin at their barriers slow such a small model
  # a hundredfold, so they wait passively here (the results do not change).
  set_tests_properties(deck.physics.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
