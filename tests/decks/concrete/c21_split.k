*KEYWORD
$ Concrete 2021 with node splitting.
*TIME
$   t_end        sf    dt_min    dt_max
1e-05, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1e-06, 1.0
$ Velocity history of the driven faces, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1e-05, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_CONCRETE_2021
$   id    rho       G      -      -      -      -
1, 2400.0, 12.0e9, 0.0, 0.0, 0.0, 0.0
$   K_0     K_L     p_0     p_L  eps_L     n     f_t     f_c
14.0e9, 25.0e9, 40.0e6, 200.0e6, 0.02, 0, 3.0e6, 40.0e6
$ S_max     e    xi bulking    r      s  c_dev  c_vol
0.0, 0.6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
$    v  xi_ym  eps_ut  eps_uc    G_t     G_c  eps_fc  split
0.0, 1.0, 1.0e-4, 2.0e-3, 100.0, 1.0e4, 0.01, 1
$ associated flow
0.0
*PART
"concrete cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
*BC_MOTION
         0         1
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         2
         1         1        42      -0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42      -0.1
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
*BC_MOTION
         0         6
         1         1        42      -0.1
         1         2        43       1.0
*BC_MOTION
         0         7
         1         1        42      -0.1
*BC_MOTION
         0         8
         1         1        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
