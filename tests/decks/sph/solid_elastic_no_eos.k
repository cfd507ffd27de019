*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.3
*PART
"steel"
1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ A 1 m cube of elastic steel without an equation of state (Solid SPH, formulation 1000):
$ the linear law of its bulk modulus, 1000 particles.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
