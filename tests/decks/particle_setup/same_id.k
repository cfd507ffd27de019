*KEYWORD
$ Two sub-domains of one ID.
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
"sub 3"
3, 0
AIR                          0
0.0
0.0
*PARTICLE_SOIL
"sub 3"
3, 0
DRY                          0
0.0
0.0
*END
