*KEYWORD
*UNIT_SYSTEM
SI
*TIME
2.0e-5
*OUTPUT
1.0, 2.0e-6, 1.0e-5
*MAT_ELASTIC
"steel"
1, 7850.0, 2.057142857e11, 0.2857142857
*PART
"still"
1, 1
*PART
"fast"
2, 1
*GEOMETRY_BOX
"still"
5, 0
0.0, 0.0, 0.0, 0.1, 0.1, 0.0
*GEOMETRY_BOX
"fast"
6, 0
0.5, 0.0, 0.0, 0.6, 0.1, 0.0
*INITIAL_VELOCITY
6, 2, 150.0, 0.0, 0.0
0.0, 0.0, 0.0
$ Two plane steel blocks far apart, one at rest and one at 150 m/s, with
$ the velocity limit 100 m/s: the fast block is deleted in the first step
$ and stays deleted through the result steps; the other keeps its mass.
*SPH
0, 0, 0.0, 100.0, 0.0, 0.0, 24
1, 5, 0.01, 0.01, 0.0, 0.5, 0.0, 0.0
2, 6, 0.01, 0.01, 0.0, 0.5, 0.0, 0.0
*END
