*KEYWORD
$ Two systems with one ID.
*TIME
    1.0e-3
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*COORDINATE_SYSTEM_FIXED
         3       0.0       0.0       0.0
*COORDINATE_SYSTEM_FIXED
         3       1.0       0.0       0.0
*END
