# Rebar set-up in check runs, checked by rebar/run_case.py, which writes each
# deck: the "[ COMPONENT REBAR ]" and "[ COUPLING REBAR ]" blocks, the part
# table of rebar.out and the rebar row of contact.out against their golden
# texts; the bad decks as a table (message, command, line, field, ID, exit
# code); the part-change summary's rebar count; the same deck as a real run
# with rebar.out and contact.out rows.
set(_rebar ${KESTROM_DECKS}/rebar)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rebar_python ${Python3_EXECUTABLE})
else()
  set(_rebar_python python3)
endif()

foreach(case info_blocks bad_decks part_change real_run)
  add_test(NAME deck.rebar.${case}
           COMMAND ${_rebar_python} ${_rebar}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.rebar.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
