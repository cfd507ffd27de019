*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-5
*OUTPUT
1.0, 2.0e-7, 1.0e-5
*MAT_JH_CERAMIC
"ceramic"
1, 3700.0, 90.0e9, 0.0, 0.0, 0.0, 0.0
0.93, 0.31, 0.0, 0.6, 0.6, 1.0, 0.2e9, 0.0
8.0e9, 0.0, 1.0, 0.005, 1.0, 130.0e9, 100.0e9, 500.0e9
*MAT_JC
"copper"
2, 8960.0, 1.24e11, 0.34, 0, 0, 0, 0
9.0e7, 2.92e8, 0.31, 0.025, 1.09, 293.0, 1356.0, 1.0
383.0, 0.9, 0, 0, 0, 0, 0, 0
*EOS_GRUNEISEN
"copper"
1, 1.49, 2.0, 0.0, 0.0
*PART
"tile"
1, 1
*PART
"projectile"
2, 2, 1
*GEOMETRY_BOX
"tile"
5, 0
0.0, 0.0, 0.0, 0.02, 0.01, 0.0
*GEOMETRY_BOX
"projectile"
6, 0
0.0075, 0.0105, 0.0, 0.0125, 0.0155, 0.0
*INITIAL_VELOCITY
6, 2, 0.0, -300.0, 0.0
0.0, 0.0, 0.0
$ A plane ceramic tile (Johnson-Holmquist model 20 with bulking) hit by a
$ copper projectile (Johnson-Cook, Mie-Grueneisen) at 300 m/s.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.0005, 0.0005, 0.0, 0.5, 0.0, 0.0
2, 6, 0.0005, 0.0005, 0.0, 0.5, 0.0, 0.0
*END
