*KEYWORD
$ MHJC cube in uniaxial compression at 10 /s: x = L driven, lateral faces free.
*TIME
$   t_end        sf    dt_min    dt_max
0.0004, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2e-06, 1.0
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
*MAT_MHJC
$   id    rho       G      -      -      -      -
1, 2400.0, 12.0e9, 0.0, 0.0, 0.0, 0.0
$    B      N      C  S_max     f_c     f_t  edot_0    e0
2.5, 0.8, 0.0, 10.0, 40.0e6, 4.0e6, 0.0, 0.6
$ alpha  beta epsf_min      p_c   mu_c      p_l   mu_l      -
0.04, 1.0, 0.01, 100.0e6, 0.005, 800.0e6, 0.1, 0.0
$    K1        K2       K3
85.0e9, -171.0e9, 208.0e9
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
