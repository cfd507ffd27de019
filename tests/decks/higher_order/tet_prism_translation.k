*KEYWORD
$ A linear tetrahedron raised to quadratic order and a linear prism raised to
$ cubic order move at a uniform velocity of 10 along x and -4 along z: a
$ rigid translation, so every node keeps its velocity.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-4       0.5       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    5.0e-5    1.0e-3
*PART
"tetrahedron"
1, 1
*PART
"prism"
2, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*CHANGE_P-ORDER
"quadratic tetrahedron"
6, 1, 2
*CHANGE_P-ORDER
"cubic prism"
6, 2, 3
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.00, 0.01, 0.00
4, 0.00, 0.00, 0.01
11, 0.01, 0.00, 0.00
12, 0.01, 0.01, 0.00
13, 0.01, 0.01, 0.01
14, 0.01, 0.00, 0.01
15, 0.02, 0.005, 0.00
16, 0.02, 0.005, 0.01
*ELEMENT_LTET
       1       1       1       2       3       4
*ELEMENT_LPRISM
       2       2      11      12      13      14      15      16
*INITIAL_VELOCITY
$    type        id       vx0       vy0       vz0
       100         0      10.0       0.0      -4.0
       0.0       0.0       0.0       0.0       0.0       0.0
*OUTPUT_NODE
0, 4
0, 16
*END
