*KEYWORD
$ One Johnson-Cook hexahedron of 10 mm edge, a quarter-symmetric block (the
$ faces x = 0, y = 0 and z = 0 held normal to themselves), pulled along x at
$ 1 m/s on its face x = 0.01. A random initial yield stress whose bounds
$ meet (1.3e8 Pa) gives every point the yield stress w = 1.3e8 Pa, from
$ which the curve runs w + (B + A - w) ep^n with A = 2e8, B = 4e8, n = 0.5.
*TIME
$   t_end        sf    dt_min    dt_max
    5.0e-5       0.5       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-6    1.0e-3
*CURVE
        42
0.0, 1.0
1.0, 1.0
*INITIAL_YIELD_STRESS_RANDOM
$    type        id    sigma0         m   sig_min   sig_max         R
         6         1     2.0e8       5.0    1.3e8     1.3e8       0.0
*MAT_JC
"jc steel"
1, 7850.0, 2.1e11, 0.3
2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0
*PART
"block"
1, 1
*NODE
1, 0.00, 0.00, 0.00, 7
2, 0.01, 0.00, 0.00, 5
3, 0.01, 0.01, 0.00, 3
4, 0.00, 0.01, 0.00, 6
5, 0.00, 0.00, 0.01, 4
6, 0.01, 0.00, 0.01, 2
7, 0.01, 0.01, 0.01, 0
8, 0.00, 0.01, 0.01, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*SET_NODE
"pulled face"
         1
         2         3         6         7
*BC_MOTION
1, 1
1, 1, 42
*OUTPUT_ELEMENT
4, 1
*END
