# SPH sub-domains of the particle domain in whole runs, checked against the
# answers of physics by particles/run_sph_case.py, which writes each deck from
# its parameters:
# - a compressed MAT_FLUID column released against a box face: the release
#   wave at sqrt(K/rho), the floor force p0 A, the energy kept, the history
#   files alike at 1 and 4 threads;
# - a MAT_METAL slug moved by INITIAL_VELOCITY onto a fixed plate: the SPH
#   impulse booked on the plate equals the particles' momentum change, the
#   plastic work grows, the history files alike at 1 and 4 threads;
# - the same slug on the soil contact: the particles' energy is kept;
# - the column with the fragment list on: one fragment of all its particles
#   in every frame, alike at 1 and 4 threads;
# - two blocks, one translating and one spinning: two fragments in every
#   frame with the blocks' masses and the centre, velocity and spin of their
#   particles, alike at 1 and 8 threads and after a dump and "d=".
set(_sph ${KESTROM_DECKS}/particles)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_sph_python ${Python3_EXECUTABLE})
else()
  set(_sph_python python3)
endif()

foreach(case fluid_column metal_slug soil_slug fragments two_blocks)
  add_test(NAME deck.particle_sph.${case}
           COMMAND ${_sph_python} ${_sph}/run_sph_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particle_sph.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# Axial and planar jets of an SPH slug: echo, golden headers, rows, profile
# files, the continued run, commands in other units and the refused sub-domain IDs
# (particles/run_jet_case.py).
foreach(case axial planar bad_ids continued converted)
  add_test(NAME deck.particle_sph_jet.${case}
           COMMAND ${_sph_python} ${_sph}/run_jet_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particle_sph_jet.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
