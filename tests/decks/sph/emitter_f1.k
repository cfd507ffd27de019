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
$ An emitter with Classic SPH (formulation 1), which has no emitter pass:
$ the run stops naming the emitter.
*SPH_EMITTER
1, 2, 10.0, 0.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1
1, 3, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
