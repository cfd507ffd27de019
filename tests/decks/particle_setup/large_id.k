*KEYWORD
$ A sub-domain ID beyond the sortable range.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 2000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_AIR
"sub 9999999"
9999999, 0
AIR                          0
0.0
0.0
*END
