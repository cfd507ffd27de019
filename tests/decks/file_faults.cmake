# Files the solver can not write, on the real executable: under a file-size
# limit (as a full disk gives) and with files that fail every write. The run
# stops naming the file and leaves no file cut under its final name.
foreach(case history_rows binary_info attention_flush dump csys_curve element_set interact_log
             frame_start frame_end)
  add_test(NAME deck.file_faults_${case}
           COMMAND python3 ${KESTROM_DECKS}/file_faults/check_file_faults.py
                   $<TARGET_FILE:kestrom> ${KESTROM_DECKS}/energy/elastic_bar.k ${case})
  set_tests_properties(deck.file_faults_${case} PROPERTIES TIMEOUT 180)
endforeach()
