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
$ Only the plane y = 0 is mirrored in 2-D: the plane x = 0 stops the build.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.1, 0.0, 0.0, 0.1, 0.0, 0.0
*BC_SYMMETRY
1, 0, 0, 0, 0.0
*END
