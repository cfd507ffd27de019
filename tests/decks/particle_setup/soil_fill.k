*KEYWORD
$ User soil with a fill fraction of 0.8.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 2000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_SOIL
"sub 1"
1, 0
USER                         0
1600.0, 1.0e8, 0.3, 0.0, 0.8
0.0
*END
