*KEYWORD
$ A free steel hexahedron of edge 0.125 m under gravity along -z: a rigid
$ fall, so every node is displaced by -g t^2 / 2 with g = 9.81 (a positive
$ curve value pulls towards the negative side of the axis).
*TIME
$   t_end        sf
    2.0e-3       0.5
*OUTPUT
$  result     ascii      dump
       1.0    2.0e-4       1.0
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*PART
"block"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.125, 0.0, 0.0
3, 0.125, 0.125, 0.0
4, 0.0, 0.125, 0.0
5, 0.0, 0.0, 0.125
6, 0.125, 0.0, 0.125
7, 0.125, 0.125, 0.125
8, 0.0, 0.125, 0.125
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*LOAD_GRAVITY
$     dir     curve
         3        42         0         0       1.0
*OUTPUT_NODE
         0         1
*OUTPUT_NODE
         0         7
*END
