*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_HJC_CONCRETE
1, 2440.0, 14.86e9, 0.0, 0.0, 0.0, 0.0
0.79, 1.6, 0.61, 0.0, 48.0e6, 4.0e6, 0.0, 0.01
7.0, 16.0e6, 0.001, 160.0e6, 0.012, 0.04, 1.0, 85.0e9
-171.0e9, 208.0e9, 0, 0
*PART
"concrete"
1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ A 1 m cube of concrete (Solid SPH, formulation 1006): its step has no concrete model yet.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
