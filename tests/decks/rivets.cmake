# Self-piercing rivets: whole runs checked against the rivet law by
# rivets/run_case.py, which writes each deck from its parameters.
# - the echo and the rows of spr.out; the restart's sensor file holds a
#   sensor of an unselected part commented out;
# - coarse blocks: each side is the crossed element (the smaller ID of two
#   that pass), in its node order, weighted by its shape functions;
# - refused commands (and values that would divide the law by zero) name
#   their message and the command;
# - pulled out along its axis a rivet peaks at Fn at xi_n = xin, follows the
#   softening law, carries nothing from xi_n = 1 and books the work
#   Fn dn (6 xin / 7 + (1 - xin) / 2) in spr.out;
# - sheared it peaks at Ft at xi_t = xit with the work Ft dt (...);
# - pushed back after damage it unloads on the secant towards zero;
# - three rivets at damages 0.1, 0.5 and 0.9 in a frame: result records
#   1033-1035 and one min/max slot per rivet, read back by scripts/zek.py;
# - a rivet in mixed mode beside a hinge pendulum and a contact, dumped and
#   continued with d=, ends bitwise equal with the whole run's rows, which
#   are the same at 1 and 4 threads.
set(_rivets ${KESTROM_DECKS}/rivets)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rivets_python ${Python3_EXECUTABLE})
else()
  set(_rivets_python python3)
endif()

foreach(case file_layout element_sides refusals pull_out shear unloading records continued)
  add_test(NAME deck.rivets.${case}
           COMMAND ${_rivets_python} ${_rivets}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.rivets.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
