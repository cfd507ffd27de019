*KEYWORD
$ A curve, a function and a path with IDs near 2^31: no map of that size.
*TIME
      0.01       0.0       0.0     0.001
*CURVE
$      id      sfo      sfa
2147483647       1.0       1.0
                 0.0                 0.0
                 1.0                 2.0
*FUNCTION
$      id
2147483646
crv(2147483647, t) + 1
*PATH
2147483645
0.0, 0.0, 0.0
1.0, 0.0, 0.0
*END
