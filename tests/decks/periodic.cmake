# Periodic boundary conditions: a block periodic in x, started with a shear
# wave of its own wavelength, moves its tied end faces alike, and a block of
# two cells under the same condition moves each half as the one cell.
set(_periodic ${KESTROM_DECKS}/periodic)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_periodic_python ${Python3_EXECUTABLE})
else()
  set(_periodic_python python3)
endif()
add_test(NAME deck.periodic.cell_and_two_cells
         COMMAND ${_periodic_python} ${_periodic}/run_periodic_case.py $<TARGET_FILE:kestrom>
                 ${_periodic}/cell.k ${_periodic}/two_cells.k)
set_tests_properties(deck.periodic.cell_and_two_cells PROPERTIES TIMEOUT 180
                     ENVIRONMENT "OMP_WAIT_POLICY=passive")
kestrom_deck(periodic_echo 0
  --copy ${_periodic}/cell.k
  --grep kestrom.info "^\\[ PERIODIC BOUNDARY CONDITIONS \\]$"
  --grep kestrom.info "^  Command ID                  3$"
  --grep kestrom.info "^  TITLE                       cell$"
  --grep kestrom.info "^  Entity type 1               Node set$"
  --grep kestrom.info "^  Number of node pairs        4$"
  -- i=cell.k)
