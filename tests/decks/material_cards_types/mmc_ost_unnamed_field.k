*KEYWORD
$ MMC_OST cube with a value in an unnamed field of card 4 (the slot the failure-strain
$ curve of epsp_f goes to): the value is no curve reference, the run goes on.
*TIME
$   t_end        sf    dt_min    dt_max
2.0e-4, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1.0e-5, 1.0
*CURVE
42
0.0, 0.0
0.0001, 1.0
0.001, 1.0
0.0011, 0.0
10.0, 0.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*CURVE
44
0.0, 0.0
0.0011, 0.0
0.0012, 1.0
10.0, 1.0
*CURVE
46
0.0, 0
0.0001, -0.025
0.001, -0.025
0.0011, 0
0.0012, 0.1
10.0, 0.1
*CURVE
5
0.0, 0.0
0.05, 2.0e6
0.1, 1.0e7
0.2, 5.0e7
*CURVE
6
-1.0e6, 0.0
0.0, 1.0e5
1.0e7, 1.0e7
*CURVE
7
0.0, 0.0
1.0, 1.0e6
*MAT_MMC_OST
1, 2400.0, 12.0e9
40.0e6, 100.0e6, 50.0e6, 0.0, 0.8, 0.0, 0.01, 1.0
15.0e9, 20.0e9, 30.0e9, 0.0, 0.01, 1.0, 0.0, 1.0
0.0, 0.0, 0.0, 0, 0, 0, 0, 99
*PART
"cube"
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
         1         1        42    -0.025
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        46       1.0
         1         2        42    -0.025
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        44       0.1
         1         2        42    -0.025
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42    -0.025
*BC_MOTION
         0         6
         1         1        42    -0.025
         1         2        43       1.0
         1         3        42    -0.025
*BC_MOTION
         0         7
         1         1        46       1.0
         1         2        42    -0.025
         1         3        42    -0.025
*BC_MOTION
         0         8
         1         1        44       0.1
         1         2        42    -0.025
         1         3        42    -0.025
*OUTPUT_ELEMENT
4, 1
*END
