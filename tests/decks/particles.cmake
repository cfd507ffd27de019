# The particle domain in whole runs, checked against the answers of physics
# by particles/run_case.py, which writes each deck from its parameters:
# - a closed box of air keeps its energy and counts no flux or contact loss;
# - an open box loses its particles with their energy into the boundary flux
#   once and writes no rows after the end of the domain;
# - a TNT charge detonated at its centre burns out while the total stays;
# - a flat closed box with more pressure-grid cells than particles keeps its
#   energy;
# - the history files are alike at 1 and 4 threads;
# - stages that wait are refused by name.
set(_particles ${KESTROM_DECKS}/particles)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_particles_python ${Python3_EXECUTABLE})
else()
  set(_particles_python python3)
endif()

foreach(case closed_box open_box charge refusals flat_box)
  add_test(NAME deck.particles.${case}
           COMMAND ${_particles_python} ${_particles}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particles.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# Particle-domain input by particles/run_input_case.py: every field of the
# particle commands and of MAT_FLUID converts by its own quantity inside
# ~CONVERT_FROM_ of each unit system (the echo in SI is that of the SI deck);
# bad particle input is refused at its own command, line and field; the SPH
# particles of a water block weigh rho V.
foreach(case units refused sph_mass)
  add_test(NAME deck.particles.input_${case}
           COMMAND ${_particles_python} ${_particles}/run_input_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.particles.input_${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# Two pressure loads on a particle sub-domain without surface particles (a
# titled one with ID 31, scale 2 and end time 1, an untitled one): the title
# table and header of "load_pressure_sph.out" line for line, and a row per
# load and output time with zero force, pressure, area, volume and work.
kestrom_deck(particles_sph_pressure_file 0
  --copy ${_particles}/sph_pressure_format.k
  --expect "^ Termination at time "
  --block load_pressure_sph.out ${_particles}/load_pressure_sph_header.txt
  --grep load_pressure_sph.out "^ 0\\.000000E\\+00 +31( +0\\.00000E\\+00){11}$"
  --grep load_pressure_sph.out "^ 0\\.000000E\\+00 +2( +0\\.00000E\\+00){11}$"
  --grep load_pressure_sph.out "^ 0\\.[0-9]{6}E-04 +2( +0\\.00000E\\+00){11}$"
  --no-file kestrom.err
  -- i=sph_pressure_format.k)
# Gas particles against the structure (particles/run_contact_case.py): the
# walls of a closed box of ideal gas feel its pressure (and the box run
# continued from a halfway dump ends bitwise as the whole run), and an air
# slug hands its momentum to a free plate; with a gas contact team of 1, 3
# and 8 threads every ".out" file of the box is the same.
foreach(case ideal_gas ideal_gas_continued slug gas_threads)
  add_test(NAME deck.particles.contact_${case}
           COMMAND ${_particles_python} ${_particles}/run_contact_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particles.contact_${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# A TNT charge facing a fixed plate at Z = 2 m/kg^(1/3): the plate's
# overpressure impulse and the arrival of the shock against LOAD_AIR_BLAST
# on the same plate, 3e4 particles within 40 %; 3e5 particles within 25 %
# (impulse) and 20 % (arrival) as a long test.
add_test(NAME deck.particles.contact_blast
         COMMAND ${_particles_python} ${_particles}/run_contact_case.py $<TARGET_FILE:kestrom> blast)
set_tests_properties(deck.particles.contact_blast PROPERTIES TIMEOUT 1800 PROCESSORS 4
                     ENVIRONMENT "OMP_WAIT_POLICY=passive")
add_test(NAME deck.particles.contact_blast_long
         COMMAND ${_particles_python} ${_particles}/run_contact_case.py $<TARGET_FILE:kestrom>
                 blast_long)
set_tests_properties(deck.particles.contact_blast_long PROPERTIES TIMEOUT 14400 PROCESSORS 4
                     LABELS "long" ENVIRONMENT "OMP_WAIT_POLICY=passive")

# Particle fields of result frames and particle sensors
# (particles/run_fields_case.py): uniform air shows its dense-gas pressure
# and 293 K in the frames, a burnt charge burn fraction 1, a sensor in a
# closed box the dense-gas law above the ambient air (an SPH sensor without SPH
# particles zeros), a Lagrangian sensor
# drifts with the gas, a prescribed blast-gas state reaches its shock state
# (and keeps the energy balance closed when its curve starts late, leaving
# the gas alone while the curve is 0), its times convert from another unit
# system, and its set-up names faulty geometries and curves; frames and rows
# alike at 1 and 4 threads.
foreach(case frames burnt sensors empty_sph_sensor drift prescribed prescribed_late
             prescribed_units prescribed_errors)
  add_test(NAME deck.particles.fields_${case}
           COMMAND ${_particles_python} ${_particles}/run_fields_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.particles.fields_${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# Particle state files of the dumps (particles/run_state_case.py): a closed
# air box dumped twice writes packed state files whose records agree with
# their counts, with the same gas energy at both dumps and alike at 1 and 4
# threads; a new deck reads one back through INCLUDE_BINARY and keeps its
# particles and their energy, with walls too; a missing file stops naming the
# command; a deck that reads the gas back and prescribes a state keeps it in
# play; two files read into one deck stand one before the other; a burning
# charge read back keeps its detonation times.
foreach(case dump read_back wall_pressure wall_energy missing prescribe_read_back
             two_files burning_read_back)
  add_test(NAME deck.particles.state_${case}
           COMMAND ${_particles_python} ${_particles}/run_state_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.particles.state_${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# The particle domain stepped on the GPU particle module ("GPU" switch 3, the
# host device) against the CPU particle domain (particles/run_gpu_case.py):
# more than 30 sub parts or SPH sub parts stop the model build naming
# PARTICLE_DOMAIN, fluid and JH ceramic SPH sub-domains are taken (the CPU
# path refuses the ceramic), an elastic one is refused on both; one air particle in free flight stays half its
# first step behind the CPU path through the face reflections (1e-6); a pair
# of air particles in a small box and a closed air box keep their energy and
# collide as often as on the CPU path, the box's sensor pressure within 3 %
# of it; air leaving a box open on every face keeps what left in the rows'
# momentum on both paths; with structure faces, a lone air particle stagnating at a fixed
# plate books m v_n, a closed air box presses on its plate wall with
# (2/3) E_tr / V, held, it takes that load as its reaction (3 %), a soil
# column loads its plate with m g and a soil cloud hands its momentum to a
# free plate, within 3 % of the CPU path; device
# runs bitwise alike at 1 and 4 threads; the particles on device 1 with the
# contact search on device 0 give the bits of the run on one device, also
# once a solid contact acts.
foreach(case limits free_flight pair gas_box outflow reflect wall_box fixed_wall soil_column
             soil_impact two_devices)
  add_test(NAME deck.particles.gpu_${case}
           COMMAND ${_particles_python} ${_particles}/run_gpu_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.particles.gpu_${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# SPH sub-domains on the GPU particle module (particles/run_gpu_sph_case.py):
# the released fluid column's wave speed sqrt(K/rho) and within 5 % of the
# CPU domain's column in wave speed and floor pressure; the metal slug on a
# fixed plate keeps particle momentum plus plate impulse (1e-4) through the
# device structure contact; the pressure load on a fluid sphere takes the
# device's surface data as the CPU domain's case takes its own; device runs
# bitwise alike at 1 and 4 threads.
foreach(case fluid_column metal_slug pressure_load)
  add_test(NAME deck.particles.gpu_sph_${case}
           COMMAND ${_particles_python} ${_particles}/run_gpu_sph_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.particles.gpu_sph_${case} PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
# Device runs (an SPH column, air around soil) continued from their halfway
# dumps end on the whole runs' rows (the particle module's step state
# travels in the dump).
foreach(case restart air_soil_restart)
  add_test(NAME deck.particles.gpu_sph_${case}
           COMMAND ${_particles_python} ${_particles}/run_gpu_sph_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.particles.gpu_sph_${case} PROPERTIES TIMEOUT 900
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
