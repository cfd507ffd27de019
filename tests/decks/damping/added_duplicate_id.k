*KEYWORD
$ Two ADD_MASS commands with the same ID.
*TIME
     0.001       0.0       0.0       0.0
*OUTPUT
       1.0    1.0e-3       1.0
*CURVE
        42
0.0, 1.0
1.0, 1.0
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"block"
1, 1
*NODE
1, 0.0, 0.0, 1.0
2, 0.1, 0.0, 1.0
3, 0.1, 0.1, 1.0
4, 0.0, 0.1, 1.0
5, 0.0, 0.0, 1.1
6, 0.1, 0.0, 1.1
7, 0.1, 0.1, 1.1
8, 0.0, 0.1, 1.1
*SET_NODE
1
1, 2, 3, 4, 5, 6, 7, 8
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*LOAD_FORCE
"push"
         1         1         1        42      20.0
*ADD_MASS
"ballast"
$      id    entity        id      mass      type
         5         6         1       2.2         0
*ADD_MASS
"ballast"
$      id    entity        id      mass      type
         5         6         1       1.0         0
*OUTPUT_NODE
1, 1
*END
