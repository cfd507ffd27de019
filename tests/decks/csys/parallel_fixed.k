*KEYWORD
$ A fixed system whose two directions are parallel.
*TIME
    1.0e-3
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*COORDINATE_SYSTEM_FIXED
         1       0.0       0.0       0.0
       1.0       1.0       0.0       2.0       2.0       0.0
*END
