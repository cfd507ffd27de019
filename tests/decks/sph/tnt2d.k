*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.2e-5
*OUTPUT
1.0, 1.0e-7, 1.2e-5
*MAT_FLUID
"tnt"
3, 1630.0, 1.0e9, 0.0, -1.0e5, 0, 0
0.0
*EOS_JWL
"tnt"
7, 371.2e9, 3.231e9, 4.15, 0.95, 0.30, 7.0e9, 0.0
0.0
*PART
"charge"
1, 3, 7
*GEOMETRY_BOX
"slab"
5, 0
0.0, 0.0, 0.0, 0.1, 0.01, 0.0
*GEOMETRY_BOX
"near probe"
8, 0
0.029, 0.004, -1.0, 0.031, 0.006, 1.0
*GEOMETRY_BOX
"far probe"
9, 0
0.069, 0.004, -1.0, 0.071, 0.006, 1.0
*SPH_SENSOR_STATE
1, 8, 1
*SPH_SENSOR_STATE
2, 9, 1
*DETONATION_POINT_COORDINATE
0.0, 0.005, 0.0, 0.0, 6930.0, 0.0, 21.0e9
$ A plane TNT slab 0.1 m long lit at the middle of its end x = 0: the
$ programmed burn runs along it at D = 6930 m/s past two probes 0.04 m apart.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.0005, 0.0005, 0.0, 0.5, 0.0, 0.0
*END
