*KEYWORD
*UNIT_SYSTEM
SI
*TIME
2.0e-5
*OUTPUT
1.0, 2.0e-7, 1.0e-5
*MAT_JC
"copper"
1, 8960.0, 1.24e11, 0.34, 0, 0, 0, 0
9.0e7, 2.92e8, 0.31, 0.025, 1.09, 293.0, 1356.0, 1.0
383.0, 0.9, 0, 0, 0, 0, 0, 0
*EOS_GRUNEISEN
"copper"
1, 1.49, 2.0, 0.0, 0.0
*PART
"block"
1, 1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 0.02, 0.01, 0.0
*INITIAL_VELOCITY
6, 1, 0.0, -200.0, 0.0
0.0, 0.0, 0.0
$ A plane Johnson-Cook copper block (Mie-Grueneisen pressure) runs at
$ 200 m/s onto its mirror image across y = 0 (symmetry ghosts).
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.0005, 0.0005, 0.0, 0.5, 0.0, 0.0
*BC_SYMMETRY
2, 0, 0, 0, 0.0
*END
