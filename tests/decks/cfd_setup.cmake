# The gas domain's set-up in check runs ("m=" above 0), which build it and
# stop before any gas step; normal runs refuse the commands until the gas
# step exists.
set(_cfd ${KESTROM_DECKS}/cfd_setup)

# Air, a TNT sphere, a plate of hexahedra and a point lit along paths build.
kestrom_deck(cfd_setup_check_run_builds 0
  --copy ${_cfd}/blast_plate.k
  --count 0 "^ This command is not available in this version of the solver$"
  --expect "^ Check run finished"
  -- i=blast_plate.k m=1)
# A normal run refuses them by name.
kestrom_deck(cfd_setup_refused_in_a_run 2
  --copy ${_cfd}/blast_plate.k
  --expect "^ Error in command \\*CFD_DOMAIN at line 9 in file blast_plate\\.k$"
  --expect "^ Error in command \\*CFD_DETONATION at line 33 in file blast_plate\\.k$"
  -- i=blast_plate.k)
# Beside a particle domain the gas domain is refused, naming CFD_DOMAIN.
kestrom_deck(cfd_setup_refused_with_a_particle_domain 2
  --copy ${_cfd}/with_particle_domain.k
  --expect "^ Error in command \\*CFD_DOMAIN at line 9 in file with_particle_domain\\.k$"
  --expect "^  The gas domain does not couple to a \\*PARTICLE_DOMAIN yet\\.$"
  -- i=with_particle_domain.k m=12)
