*KEYWORD
$ Two 1 cm steel cubes, their bottom faces centred 0.3 m and 0.6 m straight
$ above a 1 kg TNT charge 10 m deep, one LOAD_UNDEX command each. The cubes
$ are made a thousand times denser than steel so that the shock barely
$ moves them; the step is held at 1 us to sample the shock.
*UNIT_SYSTEM
1
*TIME
$   t_end        sf    dt_min    dt_max
   4.2e-4       0.9       0.0    1.0e-6
*OUTPUT
$  result     ascii      dump
      1.0    2.0e-6       1.0
*MAT_ELASTIC
1, 7.8e6, 2.0e11, 0.3
*PART
"near plate"
1, 1
*PART
"far plate"
2, 1
*NODE
1, -0.005, -0.005, 0.000
2, 0.005, -0.005, 0.000
3, 0.005, 0.005, 0.000
4, -0.005, 0.005, 0.000
5, -0.005, -0.005, 0.010
6, 0.005, -0.005, 0.010
7, 0.005, 0.005, 0.010
8, -0.005, 0.005, 0.010
9, -0.005, -0.005, 0.300
10, 0.005, -0.005, 0.300
11, 0.005, 0.005, 0.300
12, -0.005, 0.005, 0.300
13, -0.005, -0.005, 0.310
14, 0.005, -0.005, 0.310
15, 0.005, 0.005, 0.310
16, -0.005, 0.005, 0.310
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 9, 10, 11, 12, 13, 14, 15, 16
*LOAD_UNDEX
"near"
         1
         6         1       0.0       0.0      -0.3         3      10.0
       1.0    1600.0   1.667e9    1020.3      0.18     0.185       1.3  1.047e09
       0.0       2.0       0.0       0.0       0.0
*LOAD_UNDEX
"far"
         2
         6         2       0.0       0.0      -0.3         3      10.0
       1.0    1600.0   1.667e9    1020.3      0.18     0.185       1.3  1.047e09
       0.0       2.0       0.0       0.0       0.0
*END
