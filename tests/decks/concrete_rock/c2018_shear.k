*KEYWORD
$ CONCRETE_2018 (tension mode on) cube in simple shear: the y = 10 mm face moves in x, y and z held.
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
*MAT_CONCRETE_2018
$   id    rho       G
1, 2400.0, 12.0e9
$   K_0    K_L    p_0    p_L  eps_L      n    f_t    f_c
15.0e9, 30.0e9, 40.0e6, 400.0e6, 0.05, 2, 3.0e6, 40.0e6
$     r      k epsf_t epsf_c      c    G_I     xi   bfac
0.0, 1.0, 0.001, 0.05, 0.0, 0.0, 0.0, 0.0
$   K_c edot_0  assoc  gamma tension
0.0, 1.0, 0.0, 0.0, 1.0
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
