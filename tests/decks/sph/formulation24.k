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
$ A 2-D model (formulation 24): the box is filled in the x-y plane, 10 x 10.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
