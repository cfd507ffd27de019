# ASCII result files of element decks through the real executable: the files a
# one-part model writes and their headers in four unit systems, the shape of
# their rows, and the node and element histories of blocks at rest, in free
# fall and of a driven elastic bar.
set(_hist ${KESTROM_DECKS}/histories)
set(_golden ${CMAKE_CURRENT_SOURCE_DIR}/../output/golden)

# kestrom_history_case(name checks... -- args...): see histories/run_history_case.sh.
function(kestrom_history_case name)
  add_test(NAME deck.histories.${name}
           COMMAND ${_hist}/run_history_case.sh $<TARGET_FILE:kestrom> ${ARGN})
  set_tests_properties(deck.histories.${name} PROPERTIES TIMEOUT 180)
endfunction()

# One elastic hexahedron and nothing else: exactly energy.out, dt.out and
# part.out beside the logs and the result database (a main file and two
# frames); headers as the golden files (part.out after its
# title table); one field per column record in every row (30, 15, 31).
foreach(system si mmkgms ips none)
  kestrom_history_case(one_part_result_files_${system}
    --copy ${_hist}/one_part_${system}.k
    --only "energy.out dt.out part.out kestrom.info kestrom.att kestrom.bnfo kestrom.launcher kestrom.zek kestrom_0000.zek kestrom_0001.zek"
    --header energy.out ${_golden}/${system}_energy.out
    --header dt.out ${_golden}/${system}_dt.out
    --header part.out "${_hist}/part_titles_${system}.txt ${_golden}/${system}_part.out"
    --columns energy.out 390
    --columns dt.out 213
    --columns part.out 397
    -- i=one_part_${system}.k)
endforeach()

# A block at rest: at every output time the same rows, 8 per hexahedron.
kestrom_history_case(rest_block_rows
  --copy ${_hist}/rest_block.k
  --rows node.out ${_hist}/rest_block_node_rows.txt
  --rows element.out ${_hist}/rest_block_element_rows.txt
  --columns node.out 231
  --columns element.out 228
  -- i=rest_block.k)

# Gravity: a free block falls by g t^2 / 2.
kestrom_history_case(falling_block_displacement
  --copy ${_hist}/falling_block.k
  --free-fall node.out 9.81
  -- i=falling_block.k)

# A bar pulled at one end: an elastic material has no plastic strain.
kestrom_history_case(driven_elastic_bar_no_plastic_strain
  --copy ${_hist}/driven_bar.k
  --zero element.out 17
  --columns element.out 228
  -- i=driven_bar.k)
