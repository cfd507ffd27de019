*KEYWORD
$ The structure is a part that does not exist.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
6, 5, 2000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_AIR
"sub 1"
1, 0
AIR                          0
0.0
0.0
*END
