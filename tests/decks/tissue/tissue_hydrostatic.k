*KEYWORD
$ TISSUE_DISPERSED cube under hydrostatic compression: every node driven at v = -x (1/s).
*TIME
$   t_end        sf    dt_min    dt_max
0.03, 0.0, 0.0, 0.0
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
*MAT_TISSUE_DISPERSED
$   id    rho      mu
1, 1100.0, 0.3e6
$ zeta      f   kappa
0.0, 0.0, 0.5e9
$ type     k1      k2      Ef  fibres   theta   stiff
2, 2.0e5, 2.0, 0.0, 1, 0.0, 1, 0.0
$ texture
0
*PART
"tissue cube"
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
         1         1        42     -0.01
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42     -0.01
         1         2        42     -0.01
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42     -0.01
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42     -0.01
*BC_MOTION
         0         6
         1         1        42     -0.01
         1         2        43       1.0
         1         3        42     -0.01
*BC_MOTION
         0         7
         1         1        42     -0.01
         1         2        42     -0.01
         1         3        42     -0.01
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42     -0.01
         1         3        42     -0.01
*INITIAL_MATERIAL_DIRECTION_VECTOR
"fibres along x"
$       id    entity        id
         1         6         1
$       x1        x2        x3        y1        y2        y3     angle
 1.0000000 0.0000000 0.0000000 0.0000000 1.0000000 0.0000000       0.0
*OUTPUT_ELEMENT
4, 1
*END
