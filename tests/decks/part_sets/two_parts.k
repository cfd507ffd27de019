*KEYWORD
$ Two unit hexahedra of steel in parts 1 and 2 and a part set listing both:
$ the set holds both parts, mass 2 x 7850, centre (1, 0.5, 0.5).
*TIME
1.0e-6
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*PART
"a"
1, 1
*PART
"b"
2, 1
*SET_PART
"two parts"
7
1, 2
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
9, 2.0, 0.0, 0.0
10, 2.0, 1.0, 0.0
11, 2.0, 0.0, 1.0
12, 2.0, 1.0, 1.0
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
       2       2       2       9      10       3       6      11      12       7
*END
