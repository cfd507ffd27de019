*KEYWORD
*UNIT_SYSTEM
SI
*TIME
2.7e-5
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
"upper"
1, 1, 1
*PART
"lower"
2, 1, 1
*GEOMETRY_BOX
"upper"
5, 0
0.0, 0.004, 0.0, 0.02, 0.014, 0.0
*GEOMETRY_BOX
"lower"
6, 0
0.0, -0.014, 0.0, 0.02, -0.004, 0.0
*INITIAL_VELOCITY
6, 1, 0.0, -200.0, 0.0
0.0, 0.0, 0.0
*INITIAL_VELOCITY
6, 2, 0.0, 200.0, 0.0
0.0, 0.0, 0.0
$ The full model of jc2d_copper_gap.k: two plane Johnson-Cook copper blocks
$ of one material, 8 mm apart, meet at y = 0 at 200 m/s each, without
$ symmetry ghosts.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.0005, 0.0005, 0.0, 0.5, 0.0, 0.0
2, 6, 0.0005, 0.0005, 0.0, 0.5, 0.0, 0.0
*END
