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
$ A pipe emitter has sides 1 to 6 only.
*SPH_EMITTER
1, 7, 10.0, 0.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 3, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
