*KEYWORD
$ A propellant cube (not ignited) in simple shear at 100 /s past its yield
$ stress: the top face moves along x at 1 m/s, every node held in y and z.
*TIME
$  t_end    sf  dt_min  dt_max
1.0e-3, 0.0, 0.0, 1.0e-6
*OUTPUT
1.0, 1.0e-5, 1.0
$ Burn-rate curve; velocity ramp of the driven nodes and a zero curve for the held ones.
*CURVE
5
0.0, 1.0
1.0, 1.0
*CURVE
42
0.0, 0.0
1.0e-5, 1.0
1.0, 1.0
*CURVE
43
0.0, 0.0
1.0, 0.0
*MAT_POWDER_BURN
$   id    rho       E     nu
1, 1600.0, 1.0e9, 0.3, 0, 0, 0
$   cv  gamma      e0      b   lcid     Ti      pi     ti
0.0, 1.4, 4.0e6, 1.0, 5, 1.0e20, 1.0e20, 0.0
$local     A       B       n     T0
0.0, 1.0e7, 1.0e8, 0.5, 293.0
*PART
"grain"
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
         1         1        42       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         6
         1         1        42       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         7
         1         1        42       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         8
         1         1        42       1.0
         1         2        43       1.0
         1         3        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
