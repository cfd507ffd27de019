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
$ Only one emitter is read: the second is refused, not ignored.
*SPH_EMITTER
1, 1, 10.0, 0.0
*SPH_EMITTER
1, 2, 10.0, 0.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
