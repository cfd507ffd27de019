*KEYWORD
$ A velocity gradient on SPH particles does not act: refused, not ignored.
*UNIT_SYSTEM
SI
*TIME
1.0e-6
*MAT_ELASTIC
"copper"
1, 8930.0, 1.17e+11, 0.35
*PART
"block"
1, 1
*GEOMETRY_BOX
"block"
1, 0
0.0, 0.0, 0.0, 2.0e-03, 2.0e-03, 4.0e-03
*INITIAL_VELOCITY
6, 1, 0.0, 0.0, -1.0
0.0, 0.0, 0.0, 0.0, 0.0, -500.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 1, 5.0e-04, 5.0e-04, 5.0e-04, 0.5, 0.0, 0.0
*END
