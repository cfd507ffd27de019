*KEYWORD
$ Air over the whole box around a TNT sphere: the title tables and the
$ column records of the three particle result files.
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
"charge"
2, 0
1.0, 0.5, 0.25, 0.1
*PARTICLE_AIR
"air"
1, 0
AIR                          0
0.0
0.0
*PARTICLE_HE
"charge"
2, 0
TNT                          2
0.0
0.0
*END
