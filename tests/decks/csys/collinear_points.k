*KEYWORD
$ A point system whose three points lie on one line.
*TIME
    1.0e-3
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*COORDINATE_SYSTEM_POINT
         1       0.0       0.0       0.0
       1.0       0.0       0.0       2.0       0.0       0.0
*END
