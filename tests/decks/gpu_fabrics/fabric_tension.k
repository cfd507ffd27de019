*KEYWORD
$ FABRIC cube (fibres at 0, 90 and 45 degrees) pulled in x at 10 /s to about 4 %, then pushed back at 10 /s (lateral faces free).
*TIME
$   t_end        sf    dt_min    dt_max
6.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1.0e-4, 1.0
$ Velocity ramp of the driven faces, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1.0e-4, 1.0
4.0e-3, 1.0
4.1e-3, -1.0
1.0, -1.0
*CURVE
43
0.0, 0.0
1.0, 0.0
*MAT_FABRIC
$   id    rho      E     nu    dmg  therm    eos
1, 1000.0, 1.0e7, 0.3, 0, 0, 0
$   E_f  eps_l eps_f0 eps_f1 eps_erode sig_y    pc     nc
1.0e9, 0.005, 0.05, 0.08, 0.0, 2.0e5, 1.0e6, 2.0
$ ang_1  ang_2  ang_3  ang_4   vf_1   vf_2   vf_3   vf_4
0.0, 90.0, 45.0, 0.0, 0.3, 0.3, 0.1, 0.0
$    mu     xi      c  eps_0    W_c eps_fc
1.0e-3, 0.3, 0.02, 1.0, 0.0, 0.1
*PART
"sandwich cube"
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
         1         1        43         1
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
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43         1
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43         1
         1         2        43       1.0
*BC_MOTION
         0         6
         1         1        42       0.1
         1         2        43       1.0
*BC_MOTION
         0         7
         1         1        42       0.1
*BC_MOTION
         0         8
         1         1        43         1
*OUTPUT_ELEMENT
4, 1
*END
