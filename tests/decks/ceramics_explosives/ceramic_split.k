*KEYWORD
$ MAT_CERAMIC with its default failure type 3: node splitting.
*TIME
$   t_end        sf    dt_min    dt_max
0.0001, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1e-06, 1.0
$ Velocity ramp of the driven faces, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1e-05, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_CERAMIC
$   id    rho        G      -    -    -    -
1, 3700.0, 90.0e9, 0.0, 0.0, 0.0, 0.0
$   A0     B0     Af     Bf eps_fail sig_spall t_spall alpha_spall
2.0e9, 1.0, 0.2e9, 0.5, 0.1, 0.0, 0.0, 0.0
$   K1       K2       K3   beta     Kc sig0_max sigf_max limit
130.0e9, 100.0e9, 500.0e9, 1.0, 0.0, 0.0, 0.0, 0.0
$ failure type
0
*PART
"ceramic cube"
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
         1         1        42        -1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42        -1
         1         2        42        -1
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42        -1
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42        -1
*BC_MOTION
         0         6
         1         1        42        -1
         1         2        43       1.0
         1         3        42        -1
*BC_MOTION
         0         7
         1         1        42        -1
         1         2        42        -1
         1         3        42        -1
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42        -1
         1         3        42        -1
*OUTPUT_ELEMENT
4, 1
*END
