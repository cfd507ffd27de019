# Tied meshes: whole runs checked against known answers by ties/run_case.py,
# which writes each deck from its parameters.
# - patch tests: a fine block tied on a coarse one (4 x 4 and 6 x 6 on
#   2 x 2), every node started at a uniform stretch or shear field and the
#   outer boundary held to it: after about 200 cycles every velocity is still
#   the field and every point carries the same stress (1e-9); 3 x 3 on 2 x 2
#   with free sides: both blocks carry the same mean axial stress;
# - the title table of merge.out and the relocation deck of nodes off their
#   faces; the keyword restart's *MERGE_NODE_TO_FACE rows, from which a run
#   re-creates the same ties with the same weights;
# - matching meshes of separate nodes, tied, move as the one mesh (1e-10);
# - dumped and continued with "d=", and at 1 and 4 threads: bitwise equal;
# - a pulse through a bar whose coarse half is tied to a fine half (4 x 4 and
#   3 x 3 on 2 x 2): reflection below 1 % and 3 %, the transmitted peak and
#   its arrival within 2 %, the energy balance within 0.5 %; a short pulse
#   across a matching tie keeps the balance and the one mesh's kinetic energy,
#   tied kinematically or by penalty springs.
set(_ties ${KESTROM_DECKS}/ties)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ties_python ${Python3_EXECUTABLE})
else()
  set(_ties_python python3)
endif()

foreach(case patch_nested patch_nested_shear patch_nested_6 patch_non_nested reports restart_rows matching
             continued wave_nested wave_non_nested short_pulse_energy short_pulse_energy_penalty
             attention_lines)
  add_test(NAME deck.ties.${case}
           COMMAND ${_ties_python} ${_ties}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.ties.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# Input errors of *MERGE end the run with exit 1 and the numbered message.
set(_merge_errors
  "ids:*MERGE\\n5\\n100, 0, 100, 0\\n*MERGE\\n100, 0, 100, 0\\n:ID's must either be defined for all commands or for none of the commands"
  "tolerance:*MERGE\\n6, 1, 6, 1, -1.0\\n:Negative tolerance in merge command with ID"
  "entity:*MERGE\\n3, 1, 6, 1\\n:Invalid entity type"
  "part:*MERGE\\n6, 99, 6, 1\\n:Invalid part ID"
  "node_set:*MERGE\\n1, 99, 6, 1\\n:Invalid node set ID"
  "part_set:*MERGE\\n7, 99, 6, 1\\n:Invalid part set ID"
  "failure:*MERGE\\n6, 1, 6, 1, 0.0, 7\\n:Invalid failure ID"
  "geometry:*MERGE\\n6, 1, 6, 1, 0.0, 0, 8\\n:Invalid geometry ID")
foreach(_entry IN LISTS _merge_errors)
  string(REPLACE ":" ";" _parts "${_entry}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _cards)
  list(GET _parts 2 _text)
  kestrom_deck(ties.error_${_name} 1
    --put bad.k "*KEYWORD\\n*TIME\\n0.01\\n${_cards}*END\\n"
    --expect "^ Error in command \\*MERGE at line"
    --expect "^ ${_text}"
    --reject "Termination at time"
    -- i=bad.k)
endforeach()
