# Powder burn through the real executable, checked by
# powder_burn/run_powder_burn_case.py: grains found from shared nodes with
# their echo and table, ignition by command (a node on the sphere does not
# ignite), burn-back at the curve's rate until the elements collapse, the
# propellant's chemical energy, a grain without stiffness moving as a
# rigid body under a constant force, a grain yielding in shear with its
# plastic strain in element.out, and gas particles released into a particle
# domain, continued bitwise from a dump taken while they are released.
set(_powder ${KESTROM_DECKS}/powder_burn)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_powder_python ${Python3_EXECUTABLE})
else()
  set(_powder_python python3)
endif()

foreach(case no_grains burn_back grains rigid_grain grain_shear gas_particles)
  add_test(NAME deck.powder_burn.${case}
           COMMAND ${_powder_python} ${_powder}/run_powder_burn_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_powder}/${case}.k)
  set_tests_properties(deck.powder_burn.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# Gas particles need the particle set-up: a propellant part asking for them
# is refused by name.
kestrom_deck(powder_burn_part_with_gas_particles_is_refused 2
  --copy ${_powder}/with_particles.k
  --grep kestrom.err "^#E#PART#with_particles\\.k# +21#This command is not available in this version of the solver#$"
  -- i=with_particles.k)
