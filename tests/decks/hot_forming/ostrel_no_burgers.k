*KEYWORD
$ Dislocation-density cube without its Burgers-vector curve.
*TIME
$   t_end        sf    dt_min    dt_max
5.2e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1.0e-4, 1.0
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
$ Hardening: yield stress against plastic strain.
*CURVE
7
0.0, 300.0e6
0.02, 400.0e6
0.1, 450.0e6
1.0, 500.0e6
*MAT_OSTREL
1, 2700.0, 7.0e10, 0.33, 0, 5
20.0e6, 0.3, 3.06, 0.0, 0.0, 50.0e-6, 1.0, 1.0
1.0e20, 10.0, 0.0, 0.0, 0.0, 0.0, 1.0e-5, 1.4e5
0.7e5, 0.0, 0.0, 1.0e12, 1.0e11, 0, 0.3, 0.0
0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0
*CURVE
9
0.0, 2.86e-10
2000.0, 2.86e-10
*PROP_THERMAL
5, 0.0, 0.0, 0.0, 0.9, 600.0, 0.0, 1
*PART
"metal cube"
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
