*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_USER_2
1, 7850.0, 2.1e11, 0.3
*PART
"user"
1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ A user material has no Solid SPH material model (formulation 1000): refused.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
