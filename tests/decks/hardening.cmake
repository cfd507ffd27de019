# Decks and command lines that must end with a message, never quietly.

# An output folder that takes no files: the logs cannot be opened.
kestrom_deck(output_folder_takes_no_files 1
  --copy ${KESTROM_DECKS}/empty_model.k
  --expect "^ Error: can not write log file /proc/kestrom\\.info$"
  --reject "Termination at time"
  -- i=empty_model.k o=/proc)

# Expression results that are no finite number stop where they arise, with the
# line echoed and the caret under the operation.
kestrom_deck(expression_overflow_in_field 1
  --copy ${KESTROM_DECKS}/hardening_time_overflow.k
  --expect "^ Error in command \\*TIME at line 4,2 in file hardening_time_overflow\\.k$"
  --expect "^ Invalid value$"
  --expect "^ 0\\.01, exp\\(1000\\), 0\\.0, 0\\.001$"
  --expect "^       \\^$"
  --grep kestrom.err "^#E#TIME#hardening_time_overflow\\.k#4,2#Invalid value#$"
  --reject "Termination at time"
  -- i=hardening_time_overflow.k)
kestrom_deck(expression_overflow_in_parameter 1
  --copy ${KESTROM_DECKS}/hardening_parameter_overflow.k
  --expect "^ Error in command \\*PARAMETER at line 4 in file hardening_parameter_overflow\\.k$"
  --expect "^ Invalid value$"
  --expect "^ big = 1e308\\*10\\*0$"
  --expect "^            \\^$"
  --reject "Termination at time"
  -- i=hardening_parameter_overflow.k)

# Curve, function and path IDs near 2^31 take no map of their size: the run
# fits in 3 GB of address space. AddressSanitizer reserves terabytes of shadow
# memory at start, so a sanitized build bounds each allocation and the resident
# size to 3 GB through the sanitizer instead of limiting the address space.
if(KESTROM_SANITIZE)
  set(_large_ids_limit "")
else()
  set(_large_ids_limit "ulimit -v 3000000 && ")
endif()
add_test(NAME deck.large_ids_fit_in_memory
         COMMAND sh -c "${_large_ids_limit}exec \"$@\"" sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/run_deck.sh $<TARGET_FILE:kestrom> 0
                 --copy ${KESTROM_DECKS}/hardening_large_ids.k
                 --expect "^ Termination at time +0\\.01$"
                 -- i=hardening_large_ids.k)
if(KESTROM_SANITIZE)
  set_tests_properties(deck.large_ids_fit_in_memory PROPERTIES ENVIRONMENT
    "ASAN_OPTIONS=max_allocation_size_mb=3000:hard_rss_limit_mb=3000")
endif()

# A field read once that depends on the point: refused with its line echoed.
kestrom_deck(field_expression_of_a_point 1
  --copy ${KESTROM_DECKS}/hardening_field_of_a_point.k
  --expect "^ Error in command \\*TIME at line 4,2 in file hardening_field_of_a_point\\.k$"
  --expect "^ Invalid expression$"
  --expect "^ 0\\.01, x\\*2, 0\\.0, 0\\.001$"
  --expect "^      \\^$"
  -- i=hardening_field_of_a_point.k)
