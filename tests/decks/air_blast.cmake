# LOAD_AIR_BLAST: the history file of the free-field shock front, the echo of
# the time origin, and the card faults named at their line and field.
set(_ab ${KESTROM_DECKS}/air_blast)

# The history file describes the load that acts: 1.8 kg in free air loads as
# a surface burst of 1.8 / 1.8 = 1 kg, so at the first arrival (Z = 1:
# ta = exp(-0.7604) ms = 0.46748 ms, the echo's arrival time) the front
# stands at the loaded face, 1 m away, with the curve values at Z = 1:
# Pr = exp(9.006) kPa = 8.15 MPa, Pso = exp(7.2106) kPa = 1.353 MPa, and the
# front speed 1 m / (ta 1.8058) = 1185 m/s.
kestrom_deck(air_blast_history_and_echo 0
  --copy ${_ab}/front_face.k
  --block load_air_blast_7.out ${_ab}/history_header.golden
  --grep load_air_blast_7.out "^   0\\.4675E-03   0\\.1000E\\+01   0\\.815[0-3]E\\+07   0\\.1353E\\+07   0\\.118[45]E\\+04$"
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
# A charge of no mass would load nothing: refused at its field.
kestrom_deck(air_blast_charge_zero 1
  --copy ${_ab}/charge_zero.k
  --expect "^ Error in command \\*LOAD_AIR_BLAST at line 28,3 in file charge_zero\\.k$"
  --expect "^ Invalid value$"
  --no-file load_air_blast_7.out
  -- i=charge_zero.k)
# A charge inside a closed body sees no exterior face turned towards it: the
# run goes on and the attention file says the blast loads no face.
kestrom_deck(air_blast_loads_no_face 0
  --copy ${_ab}/charge_inside.k
  --grep kestrom.att "^No face is loaded by \\*LOAD_AIR_BLAST *$"
  --grep kestrom.att "^  Command ID = 7 *$"
  --grep kestrom.info "^  Arrival time +1\\.0000E\\+20$"
  -- i=charge_inside.k)
