*KEYWORD
$ MMC cube under hydrostatic compression: every far face driven at 0.1 m/s.
*TIME
$   t_end        sf    dt_min    dt_max
3.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1.0e-5, 1.0
*CURVE
42
0.0, 0.0
0.0001, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_MMC
$   id    rho      G
1, 2500.0, 3.0e9, 0.0, 0, 0, 0
$ sig_c  sig_x pressure_x cap  alpha epsp_f  yield
5.0e7, 1.5e8, 1.0e8, 0.0, 1.0, 100.0, 0.0, 0.0
$    K   beta epsv_max   c   eps0    psi      d  d_dec
2.0e9, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*PART
"cube"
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
         1         2        42      -0.1
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42      -0.1
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42      -0.1
*BC_MOTION
         0         6
         1         1        42      -0.1
         1         2        43       1.0
         1         3        42      -0.1
*BC_MOTION
         0         7
         1         1        42      -0.1
         1         2        42      -0.1
         1         3        42      -0.1
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42      -0.1
         1         3        42      -0.1
*OUTPUT_ELEMENT
4, 1
*END
