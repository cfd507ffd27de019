*KEYWORD
$ An elastic cube at rest and two user outputs: "blast.test" (ID 12) writes
$ the time and three curves (1000 t, 1 + 20000 t and the constant 0.1); the
$ title "../up" (ID 3) stays in the folder as ___up_3.out, curve 2 against
$ curve 1.
*TIME
$   t_end        sf
    1.0e-4       0.5
*OUTPUT
$  result     ascii      dump
    1.0e-3    2.0e-5    1.0e-3
*CURVE
         1
0.0, 0.0
1.0, 1000.0
*CURVE
         2
0.0, 1.0
1.0e-4, 3.0
*FUNCTION
         4
0.1 + 0.0*t
*PART
"block"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.125, 0.0, 0.0
3, 0.125, 0.125, 0.0
4, 0.0, 0.125, 0.0
5, 0.0, 0.0, 0.125
6, 0.125, 0.0, 0.125
7, 0.125, 0.125, 0.125
8, 0.0, 0.125, 0.125
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*OUTPUT_USER
"blast.test"
    12ignored label                                                    0     7
  first curve                                                        1         5
second curve                                                         2        27
third curve                                                          4         0
*OUTPUT_USER
"../up"
     3  stroke                                                         1     2
second                                                               2        14
*END
