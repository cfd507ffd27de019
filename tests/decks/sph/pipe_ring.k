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
3, 0
0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.5, 0.0
0.5, 0.0
$ A full pipe of radius 0.5 and length 1 at spacing 0.1 in rings: five
$ rings of 3, 9, 15, 21 and 28 points in each of 10 layers.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 3, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
