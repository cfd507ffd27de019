*KEYWORD
*TIME
0.01, 0.0, 0.0, 1.0e-3
*ELEMENT_SHELL
       1       1       1       2       3       4
*MAT_JC
1, 7850.0, 2.1e11, 0.3, 0, 0, 3
*END
