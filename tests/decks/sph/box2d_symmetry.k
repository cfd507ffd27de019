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
$ A 2-D box next to the plane y = 0: 100 particles, 60 of them within 4h
$ of the plane get a mirrored ghost each.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.1, 0.0, 0.0, 0.1, 0.0, 0.0
*BC_SYMMETRY
2, 0, 0, 0, 0.0
*END
