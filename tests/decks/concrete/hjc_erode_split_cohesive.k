*KEYWORD
$ HJC with erode 2 and a cohesive law (lcid).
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
$ Pressure against volume strain of the dense stage (its root at pl sets K1).
*CURVE
44
0.0, 0.0
0.02, 160.0e6
1.0, 1.0e10
*MAT_HJC_CONCRETE
$   id    rho       G      -      -      -      -
1, 2440.0, 14.86e9, 0.0, 0.0, 0.0, 0.0
$    A      B      n      C      fc       T   eps0  efmin
0.79, 1.6, 0.61, 0.0, 48.0e6, 4.0e6, 0.0, 0.01
$ sfmax     pc     uc       pl     ul     D1    D2       K1
7.0, 16.0e6, 0.001, 160.0e6, 0.012, 0.04, 1.0, 85.0e9
$    K2       K3  erode  lcid
-171.0e9, 208.0e9, 2, 44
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
         1         1        42       0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42       0.1
         1         2        42       0.1
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42       0.1
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42       0.1
*BC_MOTION
         0         6
         1         1        42       0.1
         1         2        43       1.0
         1         3        42       0.1
*BC_MOTION
         0         7
         1         1        42       0.1
         1         2        42       0.1
         1         3        42       0.1
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42       0.1
         1         3        42       0.1
*OUTPUT_ELEMENT
4, 1
*END
