*KEYWORD
*TIME
0.01, 0.0, 0.0, 1.0e-3
*ELEMENT_SHELL
       1       1       1       2       3       4
*MAT_FORMING
1
*END
