*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-5
*MAT_JH_CERAMIC
"ceramic"
1, 3700.0, 90.0e9, 0.0, 0.0, 0.0, 0.0
0.93, 0.31, 0.0, 0.6, 0.6, 1.0, 0.2e9, 0.0
8.0e9, 0.0, 1.0, 0.005, 1.0, 130.0e9, 100.0e9, 500.0e9
*PART
"tile"
1, 1
*GEOMETRY_BOX
"tile"
5, 0
0.0, 0.0, 0.0, 0.01, 0.01, 0.0
$ A plane ceramic tile at rest.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.001, 0.001, 0.0, 0.5, 0.0, 0.0
*END
