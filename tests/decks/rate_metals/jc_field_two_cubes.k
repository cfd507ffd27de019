*KEYWORD
$ Two JC_FIELD cubes apart along x, each in uniaxial tension at 10 /s; the yield
$ stress is a function of the position.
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
$ Yield stress 200 MPa for x < 0.05 and 300 MPa beyond, no hardening.
*FUNCTION
9
200.0e6 + 100.0e6*H(x - 0.05)
*MAT_JC_FIELD
$   id    rho      E     nu
1, 7850.0, 2.0e11, 0.3
$    A       B       n       C       m      T0      Tm    eps0
fcn(9), 0.0, 1.0, 0.0, 0.0, 293.0, 1793.0, 0.0
*PART
"metal cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 1, 9, 10, 11, 12, 13, 14, 15, 16
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
9, 0.1, 0, 0
10, 0.11, 0, 0
11, 0.11, 0.01, 0
12, 0.1, 0.01, 0
13, 0.1, 0, 0.01
14, 0.11, 0, 0.01
15, 0.11, 0.01, 0.01
16, 0.1, 0.01, 0.01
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
*BC_MOTION
         0         9
         1         1        43         1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0        10
         1         1        42       0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0        11
         1         1        42       0.1
         1         3        43       1.0
*BC_MOTION
         0        12
         1         1        43         1
         1         3        43       1.0
*BC_MOTION
         0        13
         1         1        43         1
         1         2        43       1.0
*BC_MOTION
         0        14
         1         1        42       0.1
         1         2        43       1.0
*BC_MOTION
         0        15
         1         1        42       0.1
*BC_MOTION
         0        16
         1         1        43         1
*OUTPUT_ELEMENT
4, 1
*OUTPUT_ELEMENT
4, 2
*END
