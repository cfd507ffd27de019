# The scripted Taylor rod of examples/python_taylor_bar.py on its coarse copy
# (level 1: 756 elements; run_python_taylor_case.py tells the cases): the
# Python and the compiled J2 law, the wall speed written in Python and the
# probe sensor against the built-in Johnson-Cook, elastic, expression and
# sensor runs bit for bit, the material-library copper, 1 and 8 threads,
# restarts, the result frames and the failures a user meets; the example's
# own deck as a long test. A library without init_mat_user_1_ serves the
# failure case.
add_library(j2_linear_no_init SHARED ${KESTROM_DECKS}/python_taylor/no_init.c)
add_dependencies(kestrom j2_linear_no_init)
foreach(case python dll matlib elastic threads restart frames failures long)
  add_test(NAME deck.python_taylor.${case}
           COMMAND python3 ${KESTROM_DECKS}/python_taylor/run_python_taylor_case.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/python_taylor_bar.py
                   $<TARGET_FILE:j2_linear> ${case} $<TARGET_FILE:j2_linear_no_init>)
  if(KESTROM_SANITIZE)
    # The coarse copies; the compiled rod's whole impact is left to the release build.
    set_tests_properties(deck.python_taylor.${case} PROPERTIES TIMEOUT 3600
                         ENVIRONMENT "KESTROM_SANITIZED=1")
  else()
    set_tests_properties(deck.python_taylor.${case} PROPERTIES TIMEOUT 600)
  endif()
endforeach()
set_tests_properties(deck.python_taylor.long PROPERTIES TIMEOUT 3600 LABELS "long")
