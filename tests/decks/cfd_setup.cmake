# The gas domain's set-up in check runs ("m=" above 0), which build it and
# take one CPU gas step.
set(_cfd ${KESTROM_DECKS}/cfd_setup)

# Air, a TNT sphere, a plate of hexahedra and a point lit along paths build.
kestrom_deck(cfd_setup_check_run_builds 0
  --copy ${_cfd}/blast_plate.k
  --count 0 "^ This command is not available in this version of the solver$"
  --expect "^ Check run finished"
  -- i=blast_plate.k m=1)
# A run takes a domain coupled to the structure (entity type 100) and its
# detonation point bound to no part: nothing is refused as not available
# (the deck's plate has no material, which a run names).
kestrom_deck(cfd_setup_coupled_in_a_run 1
  --copy ${_cfd}/blast_plate.k
  --expect "^ Invalid material ID$"
  --count 0 "^ This command is not available in this version of the solver$"
  --count 0 "CFD_DOMAIN"
  -- i=blast_plate.k)
# An uncoupled domain without GPU switch 5 asks for it.
kestrom_deck(cfd_setup_needs_the_gas_module 1
  --copy ${_cfd}/uncoupled.k
  --expect "^ Error in command \\*CFD_DOMAIN at line 9 in file uncoupled\\.k$"
  --expect "^ Please activate GPU acceleration$"
  -- i=uncoupled.k)
# A powder-burn material in a gas deck runs: its grain and "slowburn.out".
kestrom_deck(cfd_setup_powder_burn 0
  --copy ${_cfd}/powder_burn.k
  --reject "does not take the gas of this material"
  --file slowburn.out
  -- i=powder_burn.k)
# Beside a particle domain the gas domain builds and takes its check-run step.
kestrom_deck(cfd_setup_with_a_particle_domain 0
  --copy ${_cfd}/with_particle_domain.k
  --count 0 "^ This command is not available in this version of the solver$"
  --count 0 "does not couple"
  --expect "^ Check run finished"
  -- i=with_particle_domain.k m=12)
