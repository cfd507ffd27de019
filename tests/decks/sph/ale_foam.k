*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*CURVE
5
0.0, 0.0
1.0, 1.0e6
*MAT_FOAM
1, 50.0, 2.0e7, 0.0, 0.0, 0.0, 0.0
5.0, 0.0, 0.0
*PART
"foam"
1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ A 1 m cube of foam (Solid SPH, formulation 1006): its step has no foam model yet.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
