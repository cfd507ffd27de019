*KEYWORD
$ CABLE cube pulled to failure, its part damage dmgp(1) written by a user output: the
$ damage the host reads while the stresses are on the device is the damage of its points.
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
*MAT_CABLE
$   id    rho      E     nu    dmg  therm    eos
1, 1000.0, 1.0e6, 0.3, 0, 0, 0
1.0e9, 2.0e10, 0.0, 0.03, 2.0e7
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
*FUNCTION
9
dmgp(1)
*OUTPUT_USER
"mark"
     3  time                                                           0     3
failure mark                                                         9         0
*END
