*KEYWORD
$ The steel cube with a Poisson ratio of 0.49: the bulk modulus counts twice.
$ (X = 2), a step 1.405 times smaller than with it counted once.
*TIME
1.0e-5
*PART
"steel cube"
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.49
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
*END
