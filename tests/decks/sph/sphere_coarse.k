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
*GEOMETRY_SPHERE
"bead"
9, 0
0.5, 0.5, 0.5, 0.075, 0.0
$ A sphere of diameter 1.5 spacings has no two cells along an axis.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 9, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
