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
"magazine"
5, 0
0.0, 0.0, 0.0, 0.1, 0.1, 0.1
$ An emitter with Solid SPH (formulation 1000), which has no emitter pass:
$ the run stops naming the emitter.
*SPH_EMITTER
1, 3, 1.0, 0.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 5, 0.01, 0.01, 0.01, 0.1, 0.0, 0.0
*END
