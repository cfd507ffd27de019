# LOAD_AIR_BLAST: the history file of the free-field shock front, the echo of
# the time origin, and the card faults named at their line and field.
set(_ab ${KESTROM_DECKS}/air_blast)

kestrom_deck(air_blast_history_and_echo 0
  --copy ${_ab}/front_face.k
  --block load_air_blast_7.out ${_ab}/history_header.golden
  --grep load_air_blast_7.out "^   0\\.4675E-03   0\\.9845E\\+00   0\\.7733E\\+07   0\\.1299E\\+07   0\\.1163E\\+04$"
  --grep kestrom.info "^  Arrival time +0\\.00046748$"
  --grep kestrom.info "^  Time offset +0\\.00046748$"
  -- i=front_face.k)
kestrom_deck(air_blast_ground_without_axis 1
  --copy ${_ab}/ground_axis.k
  --expect "^ Error in command \\*LOAD_AIR_BLAST at line 28,2 in file ground_axis\\.k$"
  --expect "^ Invalid value$"
  --no-file load_air_blast_7.out
  -- i=ground_axis.k)
kestrom_deck(air_blast_wall_system_unknown 1
  --copy ${_ab}/wall_csys.k
  --expect "^ Error in command \\*LOAD_AIR_BLAST at line 33,7 in file wall_csys\\.k$"
  --expect "^ Invalid coordinate system ID \\(44\\)$"
  -- i=wall_csys.k)
