*KEYWORD
*UNIT_SYSTEM
SI
*TIME
2.0e-4
*PARTICLE_DOMAIN
0, 0, 2000, 0.0, 0.0, 0.0, 0.0, 0.0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
1, 1, 1, 1, 1, 1
0.0, 0, 0
*PARTICLE_AIR
"air"
7, 0
AIR                          0
0.0
0.0
*CURVE
"p"
5
0.0, 1.0e5
1.0, 1.0e5
*LOAD_PRESSURE
"inflate"
31
-9, 7, 5, 2.0, 0.0, 1.0
*LOAD_PRESSURE
-9, 7, 5
*END
