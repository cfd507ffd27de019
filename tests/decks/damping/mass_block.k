*KEYWORD
$ A free steel cube (one linear hexahedron, 7.8 kg) moving at 2 m/s along x
$ under mass damping of alpha = 20 1/s: its velocity falls as exp(-alpha t)
$ and the damping energy takes the kinetic energy it loses.
*TIME
$   t_end        sf    dt_min    dt_max
      0.01       0.0       0.0       0.0
*OUTPUT
$  result     ascii      dump
      1.0     1.0e-3      1.0
*CURVE
        42
0.0, 20.0
1.0, 20.0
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
*INITIAL_VELOCITY
6, 1, 2.0, 0.0, 0.0
*LOAD_DAMPING
$  entity        id     curve
         6         1        42
*OUTPUT_NODE
1, 1
*END
