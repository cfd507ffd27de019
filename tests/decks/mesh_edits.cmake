# Build-time mesh edits through the real executable, checked by
# mesh_edits/run_case.py: a bar of three merged boxes carries a wave across its
# seams as one bar does; a subdivided plate merged to a written block, graded
# and struck by a sphere, the same at 1 and 8 threads. The bad decks stop
# with their numbered messages and exit code 1.
set(_mesh_edits ${KESTROM_DECKS}/mesh_edits)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_mesh_edits_python ${Python3_EXECUTABLE})
else()
  set(_mesh_edits_python python3)
endif()
foreach(case seam_wave plate_impact)
  add_test(NAME deck.mesh_edits.${case}
           COMMAND ${_mesh_edits_python} ${_mesh_edits}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.mesh_edits.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

set(_mesh_edits_plate "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_BOX\\n1, 1, 2, 2, 1, 0\\n0, 0, 0, 2, 2, 1\\n")
foreach(bad
    "merge_tolerance|*MERGE_DUPLICATED_NODES\\n6, 1, 6, 1, 0.0, 0\\n|MERGE_DUPLICATED_NODES at line [0-9]+,5|Too small tolerance"
    "merge_part|*MERGE_DUPLICATED_NODES\\n\"t\"\\n6, 1, 6, 3, 0.1, 0\\n|MERGE_DUPLICATED_NODES at line [0-9]+,4|Invalid part ID .3."
    "transform_system|*TRANSFORM_MESH_CYLINDRICAL\\n4, 6, 1, 0, 0, 0, 0, 0\\n|TRANSFORM_MESH_CYLINDRICAL at line [0-9]+,4|Invalid coordinate system ID"
    "grading_c1|*REDISTRIBUTE_MESH_CARTESIAN\\n3\\n6, 1, 1, -2.0\\n0, 0, 0\\n|REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,4|Invalid c1 and/or c2"
    "subdivide_table|*SUBDIVIDE_PART_THICKNESS\\n1\\n1, 4, 1, 1, 2, 0\\n|SUBDIVIDE_PART_THICKNESS at line [0-9]+,2|Invalid table ID .4.")
  string(REPLACE "|" ";" _parts "${bad}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _command)
  list(GET _parts 2 _context)
  list(GET _parts 3 _text)
  kestrom_deck(mesh_edits_stops_${_name} 1
    --put deck.k "${_mesh_edits_plate}${_command}*END\\n"
    --expect "^ Error in command \\*${_context} in file deck\\.k$"
    --expect "^ ${_text}$"
    -- i=deck.k)
endforeach()
