# The particle domain against the structure and the clean-up commands in
# check runs that keep the domain (m=12) and in a run.
set(_pst ${KESTROM_DECKS}/particle_structure)

# Two clean-up commands, the second under the name CLEANUP_PARTICLE_SPH and
# without a title: both records echoed in deck order, each block closed by a
# blank line.
kestrom_deck(particle_structure_cleanup_echo 0
  --copy ${_pst}/cleanup_echo.k
  --block kestrom.info ${_pst}/cleanup_echo_block.txt
  -- i=cleanup_echo.k m=12)
# Without a clean-up command there is no heading.
kestrom_deck(particle_structure_no_cleanup_no_heading 0
  --copy ${KESTROM_DECKS}/particle_setup/air_box.k
  --no-grep kestrom.info "PARTICLE CLEANUP"
  -- i=air_box.k m=12)
# A clean-up geometry that does not exist stops the set-up at its card.
kestrom_deck(particle_structure_cleanup_unknown_geometry 1
  --copy ${_pst}/cleanup_geometry.k
  --expect "^ Error in command \\*PARTICLE_DOMAIN_CLEANUP at line 24,3 in file cleanup_geometry\\.k$"
  --expect "^ Invalid geometry ID \\(9\\)$"
  -- i=cleanup_geometry.k m=12)
# A normal run takes the clean-up commands: no refusal, the run ends.
kestrom_deck(particle_structure_cleanup_taken_in_a_run 0
  --copy ${_pst}/cleanup_echo.k
  --reject "PARTICLE_DOMAIN_CLEANUP"
  --expect "^ Termination at time"
  --block kestrom.info ${_pst}/cleanup_echo_block.txt
  -- i=cleanup_echo.k)
