*KEYWORD
$ A face tie of an SPH sub-domain to an entity type that names no faces.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_FLUID
"water"
1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0
0.0
*GEOMETRY_BOX
"layer"
5, 0
0.0, 0.0, 0.0, 0.05, 0.05, 0.02
*PARTICLE_DOMAIN
0, 0, 400
-0.1, -0.1, -0.05, 0.1, 0.1, 0.05
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_SPH
"water"
4, 0
1                            5
0.0
0.0
*MERGE
"tie"
-9, 4, 5, 1
*END
