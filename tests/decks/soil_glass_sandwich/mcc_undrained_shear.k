*KEYWORD
$ MCC soil cube: hydrostatic compression at v = -0.5 x (1/s) to past pc up to
$ t = 0.06, then undrained (isochoric) simple shear of the top face in x at
$ 0.6 /s while the volume is held.
*TIME
$   t_end        sf    dt_min    dt_max
0.6, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 5.0e-3, 1.0
$ 43 zero; 44 compression (ramped, then held); 45 shear only; 46 both.
*CURVE
43
0.0, 0.0
1.0, 0.0
*CURVE
44
0.0, 0.0
1.0e-4, -0.005
0.06, -0.005
0.0601, 0.0
1.0, 0.0
*CURVE
45
0.0, 0.0
0.06, 0.0
0.0601, 0.005
1.0, 0.005
*CURVE
46
0.0, 0.0
1.0e-4, -0.005
0.06, -0.005
0.0601, 0.005
1.0, 0.005
*MAT_MCC
$   id    rho     nu    dmg  therm    eos
1, 1800.0, 0.3, 0, 0, 0
$    M      l      k     e0  K_min     cp
1.2, 0.2, 0.05, 1.0, 1.0e6, 1.0e5
*PART
"soil cube"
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
         1         1        44       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        44       1.0
         1         2        44       1.0
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        44       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        45       1.0
         1         2        43       1.0
         1         3        44       1.0
*BC_MOTION
         0         6
         1         1        46       1.0
         1         2        43       1.0
         1         3        44       1.0
*BC_MOTION
         0         7
         1         1        46       1.0
         1         2        44       1.0
         1         3        44       1.0
*BC_MOTION
         0         8
         1         1        45       1.0
         1         2        44       1.0
         1         3        44       1.0
*OUTPUT_ELEMENT
4, 1
*END
