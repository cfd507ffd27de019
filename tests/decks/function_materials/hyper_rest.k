*KEYWORD
$ FUNCTION_HYPER rubber cube at rest: every node held, so F = I on every step
*TIME
$   t_end        sf    dt_min    dt_max
2.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2.0e-5, 1.0
$ A zero curve for the held nodes.
*CURVE
43
0.0, 0.0
1.0, 0.0
$ Mooney-Rivlin energy: c10 (I1 - 3) + c01 (I2 - 3) + D (J - 1)^2.
*FUNCTION
21
3.0e6*(I1-3)+1.0e6*(J2-3)+5.0e8*(J-1)^2
*MAT_FUNCTION_HYPER
$   id    rho
1, 1100.0, 0.0, 0.0, 0.0, 0.0, 0.0
$  energy function
21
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
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
