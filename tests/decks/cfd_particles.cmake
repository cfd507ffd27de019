# A gas domain and a particle domain in one deck, on one emulated host device
# (cfd/run_particle_case.py): an SPH water column pushed by high-pressure gas
# and at rest in still air, 1, 4 and 8 threads byte for byte, and its check
# run on the CPU gas path; soil beside a charge takes the momentum the gas
# loses (within what the gas step does not conserve).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_cfd_particles_python ${Python3_EXECUTABLE})
else()
  set(_cfd_particles_python python3)
endif()
foreach(case sph_column check_run soil_charge)
  add_test(NAME deck.cfd_particles.${case}
           COMMAND ${_cfd_particles_python} ${KESTROM_DECKS}/cfd/run_particle_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.cfd_particles.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=2")
endforeach()
