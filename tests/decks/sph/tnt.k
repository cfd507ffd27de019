*KEYWORD
*UNIT_SYSTEM
SI
*TIME
2.0e-5
$ The published TNT set: rho0 1630, D 6930, P_CJ 21 GPa.
*MAT_FLUID
"tnt"
3, 1630.0, 1.0e9, 0.0, -1.0e5, 0, 0
0.0
*EOS_JWL
"tnt"
7, 371.2e9, 3.231e9, 4.15, 0.95, 0.30, 7.0e9, 0.0
0.0
*PART
"charge"
1, 3, 7
*GEOMETRY_BOX
"charge"
5, 0
0.0, 0.0, 0.0, 0.1, 0.1, 0.1
$ The first point lies outside the charge, the second inside it.
*DETONATION_POINT_COORDINATE
1.0, 1.0, 1.0, 0.0, 5000.0, 0.0, 1.0e9
*DETONATION_POINT_COORDINATE
0.05, 0.05, 0.0, 0.0, 6930.0, 0.0, 21.0e9
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.01, 0.01, 0.01, 0.1, 0.0, 0.0
*END
