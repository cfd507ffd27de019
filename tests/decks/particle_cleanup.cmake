# The particle clean-up commands in whole runs (particles/run_cleanup_case.py
# writes each deck): the larger of two SPH blobs kept without thresholds,
# alike at 1 and 4 threads; a blob moving against the direction removed at
# the clean-up time; the air inside a geometry removed from its time on, the
# TNT of the same box left alone, and likewise of two SPH blobs; the air case
# with the clean-up repeated, dumped between two clean-ups and continued with
# "d=", ends bitwise alike.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cleanup_python ${Python3_EXECUTABLE})
else()
  set(_cleanup_python python3)
endif()
foreach(case blobs thresholds geometry sph_geometry continued)
  add_test(NAME deck.particle_cleanup.${case}
           COMMAND ${_cleanup_python} ${KESTROM_DECKS}/particles/run_cleanup_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particle_cleanup.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
