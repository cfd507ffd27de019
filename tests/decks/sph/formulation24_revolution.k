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
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ dy = -1 and -2 select the 3-D body-of-revolution fills: refused in a plane model.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.1, -1.0, -1.0, 0.1, 0.0, 0.0
1, 5, 0.1, -2.0, -2.0, 0.1, 0.0, 0.0
*END
