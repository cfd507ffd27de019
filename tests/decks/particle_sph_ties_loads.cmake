# Ties of SPH sub-domains in whole runs, checked against the answers of
# physics by particles/run_sph_tie_case.py, each at 1 and 4 threads with the
# history files alike:
# - a water layer tied to a plate driven at constant acceleration: the tie
#   force of the MERGE row is M a (5 %);
# - two water slabs tied to each other: the total momentum stays 0 (1e-6 of
#   what either slab takes) and the tie changes the motion;
# and a pressure load on the surface of a fluid sphere
# (particles/run_sph_load_case.py): scale factor and time window, no net
# force, the work against the mean distance, area and volume of the sphere.
set(_sph_ties ${KESTROM_DECKS}/particles)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_sph_ties_python ${Python3_EXECUTABLE})
else()
  set(_sph_ties_python python3)
endif()

foreach(case face_tie pair_tie)
  add_test(NAME deck.particle_sph_ties.${case}
           COMMAND ${_sph_ties_python} ${_sph_ties}/run_sph_tie_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.particle_sph_ties.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

add_test(NAME deck.particle_sph_loads.sphere
         COMMAND ${_sph_ties_python} ${_sph_ties}/run_sph_load_case.py $<TARGET_FILE:kestrom> sphere)
set_tests_properties(deck.particle_sph_loads.sphere PROPERTIES TIMEOUT 300
                     ENVIRONMENT "OMP_WAIT_POLICY=passive")

# Input stops naming their command: an SPH sub-domain of a material without
# an SPH law (no stress update would run), and a face tie of a sub-domain to
# an entity type that names no faces (it would tie nothing).
kestrom_deck(particle_sph_law_refused 2
  --copy ${_sph_ties}/sph_law_refused.k
  --expect "^ Error in command \\*PARTICLE_SPH at line 22,1 in file sph_law_refused\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  --reject "Termination at time"
  -- i=sph_law_refused.k)
# Entity type 5 names no faces; a card cut short after the sub-domain leaves
# type 0.
foreach(row "entity_type|5" "cut_short|0")
  string(REPLACE "|" ";" _f "${row}")
  list(GET _f 0 _name)
  list(GET _f 1 _type)
  kestrom_deck(particle_sph_merge_${_name} 1
    --copy ${_sph_ties}/sph_merge_${_name}.k
    --expect "^ Error in command \\*MERGE at line 28,3 in file sph_merge_${_name}\\.k$"
    --expect "^ Invalid entity type \\(${_type}\\)$"
    --reject "Termination at time"
    -- i=sph_merge_${_name}.k)
endforeach()
