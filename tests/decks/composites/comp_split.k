*KEYWORD
$ COMPOSITE cube whose failed elements split nodes (erode 2).
*TIME
$   t_end        sf    dt_min    dt_max
0.005, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 5.0e-5, 1.0
$ Velocity ramp of the nodes, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
5.0e-4, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_COMPOSITE
$   id    rho      Ea      Eb      Ec
1, 1600.0, 50.0e9, 20.0e9, 10.0e9, 0.0, 0.0
$ nuba   nuca   nucb     Gab     Gbc     Gca    Sat    Sac
0.1, 0.05, 0.2, 5e+09, 3.0e9, 4.0e9, 0, 0.0
$  Sbt    Sbc    Sfc    Sfs   S_ab   Sffc   elim   omax
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1
$ erch   eexp   cral   eref    am1    am2    am3    am4
0.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0, 2.0
$ cra2   cra3   cra4   phic  erode
0.0, 0.0, 0.0, 0.0, 2
*PART
"composite cube"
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
$ Every node moves with v = G x.
*BC_MOTION
         0         1
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         2
         1         1        42 1.000e-02
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42 1.000e-02
         1         2        42-2.500e-03
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42-2.500e-03
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42-2.500e-03
*BC_MOTION
         0         6
         1         1        42 1.000e-02
         1         2        43       1.0
         1         3        42-2.500e-03
*BC_MOTION
         0         7
         1         1        42 1.000e-02
         1         2        42-2.500e-03
         1         3        42-2.500e-03
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42-2.500e-03
         1         3        42-2.500e-03
*INITIAL_MATERIAL_DIRECTION_VECTOR
"axes at 0 degrees"
$       id    entity        id
         1         6         1
$       x1        x2        x3        y1        y2        y3     angle
 1.0000000 0.0000000 0.0000000-0.0000000 1.0000000 0.0000000       0.0
*OUTPUT_ELEMENT
4, 1
*END
