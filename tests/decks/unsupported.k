*KEYWORD
*TIME
0.01, 0.0, 0.0, 1.0e-3
*NODE
       1       0.0             0.0             0.0
*MAT_METAL
1
*END
