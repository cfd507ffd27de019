*KEYWORD
$ Two elastic hexahedra raised to quadratic order move at a uniform velocity
$ of 10 along x and -4 along z: a rigid translation, so every node keeps its
$ velocity and the block carries no strain.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-4       0.5       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    5.0e-5    1.0e-3
*PART
"block"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*CHANGE_P-ORDER
"quadratic"
6, 1, 2
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.02, 0.00, 0.00
4, 0.00, 0.01, 0.00
5, 0.01, 0.01, 0.00
6, 0.02, 0.01, 0.00
7, 0.00, 0.00, 0.01
8, 0.01, 0.00, 0.01
9, 0.02, 0.00, 0.01
10, 0.00, 0.01, 0.01
11, 0.01, 0.01, 0.01
12, 0.02, 0.01, 0.01
*ELEMENT_SOLID
       1       1       1       2       5       4       7       8      11      10
       2       1       2       3       6       5       8       9      12      11
*INITIAL_VELOCITY
$    type        id       vx0       vy0       vz0
         6         1      10.0       0.0      -4.0
       0.0       0.0       0.0       0.0       0.0       0.0
*OUTPUT_NODE
0, 12
*END
