# The gas blast example (examples/cfd_blast_plate.py) and its check decks on
# the real executable (examples/check_cfd_blast_plate.py): Sod's tube against
# the exact solution, the charge in a closed box (mass, energy, momentum,
# mirror sensors), 1 kg in free air against the empirical curves at Z = 2,
# the plate run (impulse against the curves' reflected impulse over the
# plate, nothing before the shock, 1 and 4 threads alike, the last frame),
# each thick-structure mode, the check runs' CPU gas step and the plate run's
# energy balance; the plate run dumped at half time and continued with "d="
# ends bitwise where the uninterrupted run ends, and a plate whose charge
# lights late, dumped at a row's time once the gas has reached it, continues
# with every row the whole run's. Finer and farther copies, the
# convergence of the plate impulse and the deflection against LOAD_AIR_BLAST
# under "long".
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cfx_python ${Python3_EXECUTABLE})
else()
  set(_cfx_python python3)
endif()
foreach(_cfx_case sod closed free_air held modes cpu energy restart_rows free_air_long
                  convergence_long deflection_long)
  add_test(NAME deck.example_cfd_blast_plate_${_cfx_case}
           COMMAND ${_cfx_python} ${KESTROM_DECKS}/examples/check_cfd_blast_plate.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/cfd_blast_plate.py
                   ${_cfx_case})
  if(_cfx_case MATCHES "_long$")
    set_tests_properties(deck.example_cfd_blast_plate_${_cfx_case} PROPERTIES TIMEOUT 14400
                         LABELS "long" ENVIRONMENT "OMP_WAIT_POLICY=passive")
  elseif(KESTROM_SANITIZE)
    set_tests_properties(deck.example_cfd_blast_plate_${_cfx_case} PROPERTIES TIMEOUT 7200
                         ENVIRONMENT "OMP_WAIT_POLICY=passive")
  else()
    set_tests_properties(deck.example_cfd_blast_plate_${_cfx_case} PROPERTIES TIMEOUT 900
                         ENVIRONMENT "OMP_WAIT_POLICY=passive")
  endif()
endforeach()
add_test(NAME deck.example_cfd_blast_plate_restart
         COMMAND ${KESTROM_DECKS}/examples/check_example_restart.sh $<TARGET_FILE:kestrom>
                 "1.0000e-04, 5.0000e-06" 4.0e-4
                 cfd.out,cfd_contact.out,cfd_sensor.out,node.out,part.out,energy.out
                 ${PROJECT_SOURCE_DIR}/examples/cfd_blast_plate.py)
set_tests_properties(deck.example_cfd_blast_plate_restart PROPERTIES TIMEOUT 900
                     ENVIRONMENT "OMP_NUM_THREADS=2;KESTROM_HOST_DEVICES=1;OMP_WAIT_POLICY=passive")
