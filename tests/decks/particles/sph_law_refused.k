*KEYWORD
$ An SPH sub-domain of an elastic material: no SPH law updates its stress.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_ELASTIC
"steel"
1, 7800.0, 2.0e11, 0.3
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 0.05, 0.05, 0.02
*PARTICLE_DOMAIN
0, 0, 400
-0.1, -0.1, -0.05, 0.1, 0.1, 0.05
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_SPH
"steel block"
4, 0
1                            5
0.0
0.0
*END
