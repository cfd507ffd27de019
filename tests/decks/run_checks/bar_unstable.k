*KEYWORD
$ A steel bar of four hexahedra whose free end moves at 10 m/s, run at 2.5
$ times the stable step: the central differences are unstable and the energy
$ balance grows without bound: one attention line, then the run stops with
$ the run-time error.
*TIME
$   t_end        sf
    2.0e-4       2.5
*OUTPUT
$  result     ascii
      1.0    1.0e-5
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"bar"
1, 1
*INITIAL_VELOCITY
1, 1, 0.0, 0.0, -10.0
*SET_NODE
1
17, 18, 19, 20
*NODE
1, 0, 0, 0.0
2, 0.01, 0, 0.0
3, 0.01, 0.01, 0.0
4, 0, 0.01, 0.0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
9, 0, 0, 0.02
10, 0.01, 0, 0.02
11, 0.01, 0.01, 0.02
12, 0, 0.01, 0.02
13, 0, 0, 0.03
14, 0.01, 0, 0.03
15, 0.01, 0.01, 0.03
16, 0, 0.01, 0.03
17, 0, 0, 0.04
18, 0.01, 0, 0.04
19, 0.01, 0.01, 0.04
20, 0, 0.01, 0.04
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 1, 5, 6, 7, 8, 9, 10, 11, 12
3, 1, 9, 10, 11, 12, 13, 14, 15, 16
4, 1, 13, 14, 15, 16, 17, 18, 19, 20
*END
