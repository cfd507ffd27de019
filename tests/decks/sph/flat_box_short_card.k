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
0.0, 0.0, 0.0, 1.0, 1.0, 0.0
$ A plane deck's box under a first card cut short (formulation 1006): z spans the whole axis, refused.
*SPH
0, 0
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
