*KEYWORD
$ A sphere outside the domain box.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 2000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*GEOMETRY_SPHERE
"away"
2, 0
10.0, 0.5, 0.25, 0.1
*PARTICLE_AIR
"sub 1"
1, 0
AIR                          2
0.0
0.0
*END
