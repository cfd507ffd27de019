*KEYWORD
$ A steel block of length L = 1 m (four hexahedra), periodic in x, with the
$ velocity sin(2 pi x / L) m/s along z: the nodes of the two end faces move
$ alike, pair by pair.
*TIME
$   t_end        sf    dt_min    dt_max
    6.0e-4       0.0       0.0       0.0
*OUTPUT
$  result     ascii      dump
       1.0    2.0e-5       1.0
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"block"
1, 1
*NODE
1, 0.000, 0.000, 0.000
2, 0.000, 0.250, 0.000
3, 0.000, 0.250, 0.250
4, 0.000, 0.000, 0.250
5, 0.250, 0.000, 0.000
6, 0.250, 0.250, 0.000
7, 0.250, 0.250, 0.250
8, 0.250, 0.000, 0.250
9, 0.500, 0.000, 0.000
10, 0.500, 0.250, 0.000
11, 0.500, 0.250, 0.250
12, 0.500, 0.000, 0.250
13, 0.750, 0.000, 0.000
14, 0.750, 0.250, 0.000
15, 0.750, 0.250, 0.250
16, 0.750, 0.000, 0.250
17, 1.000, 0.000, 0.000
18, 1.000, 0.250, 0.000
19, 1.000, 0.250, 0.250
20, 1.000, 0.000, 0.250
*ELEMENT_SOLID
1, 1, 1, 5, 6, 2, 4, 8, 7, 3
2, 1, 5, 9, 10, 6, 8, 12, 11, 7
3, 1, 9, 13, 14, 10, 12, 16, 15, 11
4, 1, 13, 17, 18, 14, 16, 20, 19, 15
*SET_NODE
1
1, 2, 3, 4
*SET_NODE
2
17, 18, 19, 20
*SET_NODE
10
1, 2, 3, 4
*SET_NODE
11
5, 6, 7, 8
*SET_NODE
12
9, 10, 11, 12
*SET_NODE
13
13, 14, 15, 16
*SET_NODE
14
17, 18, 19, 20
*INITIAL_VELOCITY
         1        10       0.0       0.0       0.0
*INITIAL_VELOCITY
         1        11       0.0       0.0       1.0
*INITIAL_VELOCITY
         1        12       0.0       0.0       0.0
*INITIAL_VELOCITY
         1        13       0.0       0.0      -1.0
*INITIAL_VELOCITY
         1        14       0.0       0.0       0.0
*BC_PERIODIC
"cell"
         3
$  type 1      id 1    type 2      id 2
         1         1         1         2
*SET_NODE
99
1, 2, 3, 4, 5, 6, 7, 8
9, 10, 11, 12, 13, 14, 15, 16
17, 18, 19, 20
*OUTPUT_NODE
1, 99
*END
