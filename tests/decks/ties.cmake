# Tied meshes: whole runs checked against known answers by ties/run_case.py,
# which writes each deck from its parameters.
# - patch tests: a fine block tied on a coarse one (4 x 4 and 6 x 6 on
#   2 x 2), every node started at a uniform stretch or shear field and the
#   outer boundary held to it: after about 200 cycles every velocity is still
#   the field and every point carries the same stress (1e-9);
# - the title table of merge.out and the relocation deck of nodes off their
#   faces; the keyword restart's *MERGE_NODE_TO_FACE rows, from which a run
#   re-creates the same ties with the same weights;
# - matching meshes of separate nodes, tied, move as the one mesh (1e-10);
# - dumped and continued with "d=", and at 1 and 4 threads: bitwise equal;
# - a pulse through a bar whose coarse half is tied to a fine half (4 x 4 and
#   3 x 3 on 2 x 2): reflection below 1 % and 3 %, the transmitted peak and
#   its arrival within 2 %, the energy balance within 0.5 %.
set(_ties ${KESTROM_DECKS}/ties)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ties_python ${Python3_EXECUTABLE})
else()
  set(_ties_python python3)
endif()

foreach(case patch_nested patch_nested_shear patch_nested_6 reports restart_rows matching
             continued wave_nested wave_non_nested)
  add_test(NAME deck.ties.${case}
           COMMAND ${_ties_python} ${_ties}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.ties.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
