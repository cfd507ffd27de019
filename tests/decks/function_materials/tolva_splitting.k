*KEYWORD
$ MAT_TOLVA whose failure-strain damage split nodes (erode_dmg2 = 2).
*TIME
$   t_end        sf    dt_min    dt_max
2.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2.0e-5, 1.0
$ Velocity ramp of the driven faces, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1.0e-4, 1.0
1.0, 1.0
*CURVE
43
0.0, 0.0
1.0, 0.0
$ Flow stress 300 MPa + 2 GPa * epsp.
*FUNCTION
11
300.0e6+2.0e9*epsp
*MAT_TOLVA
$   id    rho      E     nu    dmg  therm
1, 7850.0, 2.0e11, 0.3, 0, 0, 0
$   F1    F2    F3    F4    D1    D2    D3    D4
fcn(11), 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0
$ beta  evol_min  evol_max  m
0, 0, 0, 0, 2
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
