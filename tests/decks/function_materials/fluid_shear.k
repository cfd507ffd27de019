*KEYWORD
$ MAT_FLUID (mu = 50 Pa s, no cut-off) in simple shear at 1000 /s: the top face moves along x at 10 m/s, every node held in y and z
*TIME
$   t_end        sf    dt_min    dt_max
2.0e-5, 0.0, 0.0, 1.0e-7
*OUTPUT
$  result     ascii      dump
1.0, 5.0e-7, 1.0
$ Velocity ramp of the driven nodes over 1e-6 s, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1.0e-6, 1.0
1.0, 1.0
*CURVE
43
0.0, 0.0
1.0, 0.0
*MAT_FLUID
$   id    rho      K     mu     pc    eos
1, 1000.0, 2.2e6, 50.0, 0.0, 0, 0
$  Gs
0.0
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
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        42      10.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         6
         1         1        42      10.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         7
         1         1        42      10.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         8
         1         1        42      10.0
         1         2        43       1.0
         1         3        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
