# Script modules through the real executable (run_scripting_case.py tells
# the cases): a force written as a function of a file module and of an inline
# module against the plain expression, 1 and 8 threads, restarts, an extended
# sensor, and the runs that end on a Python failure. The inline cases skip
# when RestrictedPython is not installed beside the executable.
foreach(case file_module inline_module threads restart_file restart_inline sensor
             missing_module python_error argument_count)
  add_test(NAME deck.scripting.${case}
           COMMAND python3 ${KESTROM_DECKS}/scripting/run_scripting_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.scripting.${case} PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endforeach()
