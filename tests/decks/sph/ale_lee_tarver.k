*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_LEE_TARVER
1, 1800.0, 3.0, 0.0, 0.0, 0.0, 0.0
6.25, 7.25, 8.25, 100.0, 10.0, 4.0, 1.0, 0.5
14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 0.0
22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 29.25
30.25, 31.25, 32.25, 33.25, 34.25, 35.25, 36.25, 37.25
*PART
"explosive"
1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ A 1 m cube of Lee-Tarver explosive (Solid SPH, formulation 1006): its step has no
$ Lee-Tarver model yet.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
