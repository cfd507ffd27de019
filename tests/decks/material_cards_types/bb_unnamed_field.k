*KEYWORD
$ MAT_BB cube with a value in an unnamed field of card 4 (the slot the yield curve of
$ sig_y goes to): the value is no curve reference, the run goes on.
*TIME
$   t_end        sf    dt_min    dt_max
1.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 5.0e-4, 1.0
$ Velocity ramp of the driven faces, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1.0e-3, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_BB
$   id    rho    bulk
1, 1100.0, 1.0e9
$ mu_A lam_lock     r       m       q
1.0e6, 3.0, 0.0, 0.0, 0.0
$ mu_B     b0      b1      b2      xi   sig_y gamma_0
1.0e-2, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 7.0
*PART
"polymer cube"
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
         1         1        42       0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42       0.1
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
         1         1        42       0.1
         1         2        43       1.0
*BC_MOTION
         0         7
         1         1        42       0.1
*BC_MOTION
         0         8
         1         1        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
