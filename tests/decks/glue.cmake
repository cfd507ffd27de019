# Glue surfaces and glue lines: whole runs checked against the answers of
# their cohesive laws by glue/run_case.py, which writes each deck from its
# parameters.
# - two blocks glued face to face and pulled apart: the traction peaks at the
#   strength, softens as the law says and the points die having dissipated the
#   fracture energy; pushed together the glue never damages;
# - a bead along a path opened or sheared: the force peaks at the strength,
#   softens linearly and vanishes at twice the fracture energy over the
#   strength;
# - a glue surface and two glue lines together: both kinds in the fracture
#   column of energy.out, the energy balance, the title tables, total rows and
#   the list of unconnected points;
# - tributary areas of triangles (0.9999 of the face), the glue-line
#   tolerance of 0.05 width, and no point attached beyond a triangle whose
#   search stops at once;
# - dumped and continued with "d=", and at 1 and 4 threads: bitwise equal;
# - opened and sheared at once after a rest: mixed strength, mixed fracture
#   energy and the energy balance;
# - glue values that make no layer stop the run naming their field;
# - a free glued lap joint: part.out holds the glue's mass and keeps the
#   start's momentum (0.1 %);
# - pulled open slowly and so fast that a bond breaks within one to three
#   cycles: the dissipation is the work of the law at the run's openings and
#   the energy balance closes within 1 %.
set(_glue ${KESTROM_DECKS}/glue)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_glue_python ${Python3_EXECUTABLE})
else()
  set(_glue_python python3)
endif()

foreach(case surface_opening surface_compression refusals line_opening line_shear both_kinds
             continued triangle_areas line_placement mixed_mode free_lap fast_pull)
  add_test(NAME deck.glue.${case}
           COMMAND ${_glue_python} ${_glue}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.glue.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
