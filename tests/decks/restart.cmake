# Restart dumps and the continuation of a run from one ("d=").
add_test(NAME deck.restart.continuation_ends_where_the_uninterrupted_run_ends
         COMMAND ${KESTROM_DECKS}/restart/run_continuation_case.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py)
set_tests_properties(deck.restart.continuation_ends_where_the_uninterrupted_run_ends
                     PROPERTIES TIMEOUT 900)
# The same with 8,400 elements: the element stages run in one sweep.
add_test(NAME deck.restart.continuation_of_a_large_class_ends_where_the_uninterrupted_run_ends
         COMMAND ${KESTROM_DECKS}/restart/run_continuation_case.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py 6 4 100)
set_tests_properties(
  deck.restart.continuation_of_a_large_class_ends_where_the_uninterrupted_run_ends
  PROPERTIES TIMEOUT 900)
# The dump is the same on one thread and on four, and each continues on the
# other to the uninterrupted run's end.
add_test(NAME deck.restart.dump_is_the_same_for_any_thread_count
         COMMAND ${KESTROM_DECKS}/restart/run_thread_count_dump_case.sh $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py)
set_tests_properties(deck.restart.dump_is_the_same_for_any_thread_count PROPERTIES TIMEOUT 900)
add_test(NAME deck.restart.killed_while_dumping_leaves_whole_files
         COMMAND ${KESTROM_DECKS}/restart/run_killed_dump_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/output/output_requests.k)
set_tests_properties(deck.restart.killed_while_dumping_leaves_whole_files PROPERTIES TIMEOUT 180)
add_test(NAME deck.restart.dump_numbers_cycle_over_the_files_kept
         COMMAND ${KESTROM_DECKS}/restart/run_dump_cycle_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/energy/elastic_bar.k)
set_tests_properties(deck.restart.dump_numbers_cycle_over_the_files_kept PROPERTIES TIMEOUT 180)
add_test(NAME deck.restart.continued_database_lists_its_own_frames
         COMMAND ${KESTROM_DECKS}/restart/run_continued_frames_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/energy/elastic_bar.k)
set_tests_properties(deck.restart.continued_database_lists_its_own_frames PROPERTIES TIMEOUT 180)
# Whole, cut and damaged dumps and archives, and those of the earlier format
# without end record, continued with "d=".
foreach(case whole archive_cut_at_a_record archive_changed_byte dump_changed_byte
             dump_cut_in_its_end_record dump_of_the_earlier_format archive_of_the_earlier_format)
  add_test(NAME deck.restart.damaged_files_${case}
           COMMAND python3 ${KESTROM_DECKS}/restart/check_damaged_restart_files.py
                   $<TARGET_FILE:kestrom> ${KESTROM_DECKS}/energy/elastic_bar.k ${case})
  set_tests_properties(deck.restart.damaged_files_${case} PROPERTIES TIMEOUT 180)
endforeach()
add_test(NAME deck.restart.dump_holds_the_file_tree_at_its_filled_length
         COMMAND python3 ${KESTROM_DECKS}/restart/run_dump_room_case.py $<TARGET_FILE:kestrom>
                 ${KESTROM_DECKS}/energy/elastic_bar.k)
set_tests_properties(deck.restart.dump_holds_the_file_tree_at_its_filled_length
                     PROPERTIES TIMEOUT 180)
