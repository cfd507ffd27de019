# Gas decks with the gas on the GPU gas module on an emulated host device
# (cfd/run_case.py): Sod's tube against the exact solution with 1 and 4
# threads byte for byte, still air in a closed box, a TNT charge in a closed
# box, a blast leaving an open box, a run continued from a dump, and a check
# run's CPU gas step, the gas grid in the result frames, a shock reflected
# by a coupled plate, a charge of elements turned into gas and 1 kg of TNT in
# free air against the empirical blast curves (finer under the long label),
# the TNT box at 1 and 8 threads and continued from a dump, and the TNT box's
# energy (Wi + Wk + Wc within 3 % throughout).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cfd_python ${Python3_EXECUTABLE})
else()
  set(_cfd_python python3)
endif()
foreach(case shock_tube closed_box tnt_box tnt_energy open_blast restart check_run frames
             reflected charge free_air box_restart)
  add_test(NAME deck.cfd.${case}
           COMMAND ${_cfd_python} ${KESTROM_DECKS}/cfd/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.cfd.${case} PROPERTIES TIMEOUT 900 ENVIRONMENT "OMP_NUM_THREADS=2")
endforeach()

# The free-air blast on cells of half the size, and at Z = 3 and 5 on a
# larger domain (long).
add_test(NAME deck.cfd.free_air_fine_long
         COMMAND ${_cfd_python} ${KESTROM_DECKS}/cfd/run_case.py $<TARGET_FILE:kestrom> free_air_fine)
set_tests_properties(deck.cfd.free_air_fine_long PROPERTIES TIMEOUT 7200 LABELS "long")
add_test(NAME deck.cfd.free_air_far_long
         COMMAND ${_cfd_python} ${KESTROM_DECKS}/cfd/run_case.py $<TARGET_FILE:kestrom> free_air_far)
set_tests_properties(deck.cfd.free_air_far_long PROPERTIES TIMEOUT 7200 LABELS "long")

# Gas sources (cfd/run_source_case.py): a battery cell venting into a closed
# box, reactive particles burning in one, at 1 and 8 threads alike, and the
# refused decks.
foreach(case battery reactive refused)
  add_test(NAME deck.cfd.source_${case}
           COMMAND ${_cfd_python} ${KESTROM_DECKS}/cfd/run_source_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.cfd.source_${case} PROPERTIES TIMEOUT 900 ENVIRONMENT "OMP_NUM_THREADS=2")
endforeach()

# A gas map written at a dump of the TNT box and read by a new run: the new
# model holds its cells bit for bit (built in process by test_cfd), its first
# frame follows the t = 0 gas step, and the map it read stays as it was.
if(TARGET test_cfd)
  add_test(NAME deck.cfd.gas_map_reread
           COMMAND ${_cfd_python} ${KESTROM_DECKS}/cfd/run_map_case.py $<TARGET_FILE:kestrom>
                   $<TARGET_FILE:test_cfd>)
  set_tests_properties(deck.cfd.gas_map_reread PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_NUM_THREADS=2;OMP_WAIT_POLICY=passive")
endif()
