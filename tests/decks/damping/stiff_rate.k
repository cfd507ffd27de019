*KEYWORD
$ One steel hexahedron (10 cm, nu = 0) stretched along x at a strain rate of
$ 1/s by its two end faces, under stiffness damping beta = 2e7 Pa s, tau = 0:
$ the reaction is (E eps + beta deps/dt) A and the damping energy
$ beta (deps/dt)^2 V t.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-3       0.0       0.0       0.0
*OUTPUT
$  result     ascii      dump
      1.0     5.0e-5      1.0
*CURVE
        42
0.0, 0.05
1.0, 0.05
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.0
*PART
"block"
1, 1
*NODE
1, 0.0, 0.0, 0.0
2, 0.1, 0.0, 0.0
3, 0.1, 0.1, 0.0
4, 0.0, 0.1, 0.0
5, 0.0, 0.0, 0.1
6, 0.1, 0.0, 0.1
7, 0.1, 0.1, 0.1
8, 0.0, 0.1, 0.1
*SET_NODE
1
1, 4, 5, 8
*SET_NODE
2
2, 3, 6, 7
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*BC_MOTION
        1         1
        1         1        42      -1.0
*BC_MOTION
        1         2
        1         1        42       1.0
*LOAD_DAMPING
$  entity        id     curve      beta       tau
        6         1         0    2.0e7       0.0
*END
