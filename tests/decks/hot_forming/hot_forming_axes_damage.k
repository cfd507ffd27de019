*KEYWORD
$ Anisotropic Cockcroft-Latham damage needs material axes, which the hot-forming
$ material does not hand to the damage step: an invalid damage type.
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
*MAT_HOT_FORMING
1, 7800.0, 1.2e11, 0.3, 3, 5
2.0e6, 20.0e6, 5.0e6, 50.0e6, 10.0, 3.0e5, 0.1, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 3.0, 0.3, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*PROP_THERMAL
5, 0.0, 0.0, 0.0, 0.9, 1200.0, 0.0, 1
*PROP_DAMAGE_CL_ANISOTROPIC
"axes damage"
3, 1
1.0e7, 2.0e7, 3.0e7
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
