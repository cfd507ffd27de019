*KEYWORD
*TIME
0.01, 0.0, 0.0, 1.0e-3
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
*MAT_METAL
1
*END
