*KEYWORD
$ Granular cap cube under hydrostatic compression: every far face driven at 5 mm/s.
*TIME
$   t_end        sf    dt_min    dt_max
0.1, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2.0e-4, 1.0
*CURVE
42
0.0, 0.0
0.0001, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*CURVE
5
0.0, 1.0e5
0.1, 1.0e6
1.0, 1.0e7
*MAT_GRANULAR_CAP
$   id    rho      E     nu    dmg  therm    eos
1, 1800.0, 1.0e8, 0.3, 0, 0, 0
$ lcid1  lcid2     xi    eta sig_cap     B0     B1
5, 0, 0.5, 1.0, 0.0, 0.0, 0.0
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
         1         1        42    -0.005
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42    -0.005
         1         2        42    -0.005
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42    -0.005
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42    -0.005
*BC_MOTION
         0         6
         1         1        42    -0.005
         1         2        43       1.0
         1         3        42    -0.005
*BC_MOTION
         0         7
         1         1        42    -0.005
         1         2        42    -0.005
         1         3        42    -0.005
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42    -0.005
         1         3        42    -0.005
*OUTPUT_ELEMENT
4, 1
*END
