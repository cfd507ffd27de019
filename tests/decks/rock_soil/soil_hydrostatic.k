*KEYWORD
$ Granular soil cube under hydrostatic compression, unloaded and reloaded: every far face driven.
*TIME
$   t_end        sf    dt_min    dt_max
6.5e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1.0e-5, 1.0
*CURVE
42
0.0, 0.0
0.0001, 1.0
0.005, 1.0
0.0052, -1.0
0.0055, -1.0
0.0057, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*CURVE
5
0.0, 0.0
0.05, 2.0e6
0.1, 1.0e7
0.2, 5.0e7
*CURVE
6
-1.0e6, 0.0
0.0, 1.0e5
1.0e7, 1.0e7
*CURVE
7
0.0, 0.0
1.0, 1.0e6
*MAT_GRANULAR
$   id    rho      E     nu    dmg  therm    eos
1, 1800.0, 3.0e9, 0.3, 0, 0, 0
$ lcid1  lcid2  lcid3  lcid4     B0     B1
5, 6, 7, 0, 0.0, 0.0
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
