*KEYWORD
$ A particle domain without a unit system.
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 2000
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
