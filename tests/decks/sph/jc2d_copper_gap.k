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
"block"
1, 1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.004, 0.0, 0.02, 0.014, 0.0
*INITIAL_VELOCITY
6, 1, 0.0, -200.0, 0.0
0.0, 0.0, 0.0
$ The block of jc2d_copper.k starts 4 mm above the mirror plane y = 0,
$ beyond the reach of the ghosts made at the start: it meets its mirror
$ image after about 17 us through the images formed in the step.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.0005, 0.0005, 0.0, 0.5, 0.0, 0.0
*BC_SYMMETRY
2, 0, 0, 0, 0.0
*END
