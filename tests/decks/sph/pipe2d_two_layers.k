*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_FLUID
"water"
1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_PIPE
"tube"
6, 0
0.0, 0.0, 0.0, 0.0, 0.0, 0.2, 0.5, 0.0
0.0, 0.0
$ A 2-D pipe row must be one particle layer long: dx = L/2 stops the build.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 6, 0.1, 0.1, 0.0, 0.1, 0.0, 0.0
*END
