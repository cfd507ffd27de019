*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_ELASTIC
"steel"
1, 7800.0, 2.0e11, 0.3
*PART
"a"
1, 1
*PART
"b"
2, 1
*SET_PART
"holds b"
3
2
*GEOMETRY_BOX
"a"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
*GEOMETRY_BOX
"b"
6, 0
2.0, 0.0, 0.0, 3.0, 1.0, 1.0
*GEOMETRY_BOX
"empty"
8, 0
5.0, 5.0, 5.0, 6.0, 6.0, 6.0
$ The part set of b, then a geometry that holds no particle: both concern
$ SPH particles, the slots are reserved and the codes written.
*BC_MOTION
7, 3, 1
*BC_MOTION
9, 8, 5
*ACTIVATE_ELEMENT
1, 9, 6, 1.0e-4, 2.0e-4
*ACTIVATE_ELEMENT
2, 9, 6, 3.0e-4, 0.0
$ Formulation 1006: the second row's negative shifting value is disabled.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.25, 0.25, 0.25, 0.1, 0.0, 0.2
2, 6, 0.25, 0.25, 0.25, 0.1, 0.0, -1.0
*END
