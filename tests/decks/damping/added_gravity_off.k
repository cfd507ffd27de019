*KEYWORD
$ A free steel cube (7.8 kg) with 2.2 kg added by nodal mass under gravity
$ of 9.81 m/s^2 along -z, which does not act on the added mass: it
$ falls at g m / (m + M) = 9.81 x 7.8 / 10.
*TIME
$   t_end        sf    dt_min    dt_max
      0.02       0.0       0.0       0.0
*OUTPUT
$  result     ascii      dump
       1.0    1.0e-3       1.0
*CURVE
        42
0.0, 1.0
1.0, 1.0
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"block"
1, 1
*NODE
1, 0.0, 0.0, 1.0
2, 0.1, 0.0, 1.0
3, 0.1, 0.1, 1.0
4, 0.0, 0.1, 1.0
5, 0.0, 0.0, 1.1
6, 0.1, 0.0, 1.1
7, 0.1, 0.1, 1.1
8, 0.0, 0.1, 1.1
*SET_NODE
1
1, 2, 3, 4, 5, 6, 7, 8
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*CURVE
        43
0.0, 9.81
1.0, 9.81
*LOAD_GRAVITY
$     dir     curve  no added
         3        43         1
*ADD_MASS
"ballast"
$      id    entity        id      mass      type
         5         6         1       2.2         0
*OUTPUT_NODE
1, 1
*END
