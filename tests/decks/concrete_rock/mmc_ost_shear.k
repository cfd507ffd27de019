*KEYWORD
$ MMC_OST (nsplit 0) cube in simple shear: the y = 10 mm face moves in x, y and z held.
*TIME
$   t_end        sf    dt_min    dt_max
5.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2.5e-5, 1.0
$ Velocity ramp of the driven nodes, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
5.0e-4, 1.0
1.0, 1.0
*CURVE
43
0.0, 0.0
1.0, 0.0
*MAT_MMC_OST
$   id    rho       G
1, 2400.0, 12.0e9
$ sig_c  sig_x    p_x  cap_0   c1_f  cap_f epsp_f   soft
40.0e6, 100.0e6, 50.0e6, 0.0, 0.8, 0.0, 0.01, 1.0
$    K1     K2     K3  yield   beta epsv_max   c edot_0
15.0e9, 20.0e9, 30.0e9, 0.0, 0.0, 0.005, 0.0, 1.0
$   psi      d  d_dec nsplit
0.0, 0.0, 0.0, 0
*PART
"block"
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
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42      0.02
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        42      0.02
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         6
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         7
         1         1        42      0.02
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         8
         1         1        42      0.02
         1         2        43       1.0
         1         3        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
