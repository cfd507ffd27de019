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
$ Contact of the particles with a structure part waits for its stage.
*SPH
6, 1, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
