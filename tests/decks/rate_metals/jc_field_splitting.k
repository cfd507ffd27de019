*KEYWORD
$ A JC_FIELD material whose "erode" 2 hands failed points to node splitting,
$ which is not built.
*TIME
0.01, 0.0, 0.0, 1.0e-3
*MAT_JC_FIELD
1, 7850.0, 2.0e11, 0.3
350.0e6, 275.0e6, 0.36, 0.0, 0.0, 293.0, 1793.0, 0.0
0.0, 0.0, 15.0e6, 0.0, 0.0, 2
*END
