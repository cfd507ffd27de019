*KEYWORD
$ JH ceramic cube in uniaxial strain: the face x = L driven at -1 m/s, all other motion held.
*TIME
$   t_end        sf    dt_min    dt_max
0.0004, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2e-06, 1.0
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
*MAT_JH_CERAMIC
$   id    rho        G      -    -    -    -
1, 3700.0, 90.0e9, 0.0, 0.0, 0.0, 0.0
$    A      B      C      m      n   eps0       T  sfmax
0.93, 0.31, 0.0, 0.6, 0.6, 1.0, 0.2e9, 0.0
$  hel   phel   beta     D1     D2      K1       K2       K3
8.0e9, 0.0, 1.0, 1.0, 1.0, 130.0e9, 100.0e9, 500.0e9
$ erode      Y
0, 0.0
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
         1         1        42        -1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         7
         1         1        42        -1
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
