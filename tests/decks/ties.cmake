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
#   its arrival within 2 %, the energy balance within 0.5 %, by penalty springs
#   (4 x 4) too, against a one-mesh bar at the tied bar's step; a short pulse
#   across a matching tie keeps the balance and the one mesh's kinetic energy,
#   tied kinematically or by penalty springs;
# - a cubic block on a quadratic block (CHANGE_P-ORDER) under a uniform
#   stretch: two quadratic blocks stay on the field (1e-9), and the cubic
#   interface faces' extra nodes move with their quadratic faces (1e-12).
set(_ties ${KESTROM_DECKS}/ties)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ties_python ${Python3_EXECUTABLE})
else()
  set(_ties_python python3)
endif()

foreach(case patch_nested patch_penalty patch_nested_shear patch_nested_6 patch_non_nested reports restart_rows matching
             continued wave_nested wave_nested_penalty wave_non_nested short_pulse_energy short_pulse_energy_penalty
             attention_lines hexc_on_hexq)
  add_test(NAME deck.ties.${case}
           COMMAND ${_ties_python} ${_ties}/run_case.py $<TARGET_FILE:kestrom> ${case})
  # The bars are a few hundred elements stepped ~10^5 times: on all cores of a
  # quiet machine the sleeping threads' wake-ups cost more than the work
  # (passive waits), so the cases run on two threads.
  set_tests_properties(deck.ties.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=2")
endforeach()

# Input errors of *MERGE end the run with exit 1 and the numbered message,
# slave side and master side, and a card cut short after the slave.
set(_merge_errors
  "ids:*MERGE\\n5\\n100, 0, 100, 0\\n*MERGE\\n100, 0, 100, 0\\n:ID's must either be defined for all commands or for none of the commands"
  "tolerance:*MERGE\\n6, 1, 6, 1, -1.0\\n:Negative tolerance in merge command with ID"
  "entity:*MERGE\\n3, 1, 6, 1\\n:Invalid entity type"
  "part:*MERGE\\n6, 99, 6, 1\\n:Invalid part ID"
  "node_set:*MERGE\\n1, 99, 6, 1\\n:Invalid node set ID"
  "part_set:*MERGE\\n7, 99, 6, 1\\n:Invalid part set ID"
  "failure:*MERGE\\n6, 1, 6, 1, 0.0, 7\\n:Invalid failure ID"
  "geometry:*MERGE\\n6, 1, 6, 1, 0.0, 0, 8\\n:Invalid geometry ID"
  "master_entity:*MERGE\\n100, 0, 3, 1\\n:Invalid entity type"
  "master_part:*MERGE\\n100, 0, 6, 99\\n:Invalid part ID"
  "master_node_set:*MERGE\\n100, 0, 1, 99\\n:Invalid node set ID"
  "master_part_set:*MERGE\\n100, 0, 7, 99\\n:Invalid part set ID"
  "master_geometry:*MERGE\\n100, 0, 9, 99\\n:Invalid geometry ID"
  "slave_geometry:*MERGE\\n9, 99, 100, 0\\n:Invalid geometry ID"
  "cut_short:*MERGE\\n100, 0\\n:Invalid entity type")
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

# Two unit cubes of their own nodes, one on the other, tied: a tolerance
# given in millimetres inside a conversion block is a length in the model's
# metres, noted as larger than the faces (3000 mm = 3 m > 1 m) as the same
# tolerance given in metres.
set(_cubes "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n1, 7800.0, 2e11, 0.3\\n*PART\\n\"lower\"\\n1, 1\\n*PART\\n\"upper\"\\n2, 1\\n*NODE\\n1, 0, 0, 0\\n2, 1, 0, 0\\n3, 1, 1, 0\\n4, 0, 1, 0\\n5, 0, 0, 1\\n6, 1, 0, 1\\n7, 1, 1, 1\\n8, 0, 1, 1\\n9, 0, 0, 1\\n10, 1, 0, 1\\n11, 1, 1, 1\\n12, 0, 1, 1\\n13, 0, 0, 2\\n14, 1, 0, 2\\n15, 1, 1, 2\\n16, 0, 1, 2\\n*ELEMENT_SOLID\\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\\n2, 2, 9, 10, 11, 12, 13, 14, 15, 16\\n")
foreach(copy
    "si|*MERGE\\n6, 2, 6, 1, 3.0, 0, 0, 0, 0.0, 0\\n"
    "mmkgms|~CONVERT_FROM_MMKGMS\\n*MERGE\\n6, 2, 6, 1, 3000.0, 0, 0, 0, 0.0, 0\\n~END_CONVERT\\n")
  string(REPLACE "|" ";" _c "${copy}")
  list(GET _c 0 _name)
  list(GET _c 1 _merge)
  kestrom_deck(ties.tolerance_units_${_name} 0
    --put cubes.k "${_cubes}${_merge}*END\\n"
    --expect "^ Termination at time "
    --grep kestrom.att "^Large tolerance in \\*MERGE command"
    --grep kestrom.att "^  tolerance: 3\\.0000E\\+00"
    -- i=cubes.k)
endforeach()

# A *MERGE_NODE_TO_FACE record whose face corner names no node stops the run
# naming the field of that corner and the node ID.
kestrom_deck(ties.error_node_to_face_corner 1
  --put bad.k "${_cubes}*MERGE_NODE_TO_FACE\\n9, 5, 6, 7, 99999\\n*END\\n"
  --expect "^ Error in command \\*MERGE_NODE_TO_FACE at line [0-9]+,5 in file bad\\.k$"
  --expect "^ Invalid node ID \\(99999\\)"
  --reject "Termination at time"
  -- i=bad.k)
