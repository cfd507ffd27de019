*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_JC
"steel"
1, 7850.0, 2.1e11, 0.3, 0, 0
3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0
*PART
"steel"
1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ A 1 m cube of Johnson-Cook steel (Solid SPH, formulation 1006): its step has no Johnson-Cook model yet.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
