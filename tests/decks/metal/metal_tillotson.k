*KEYWORD
$ A METAL material names a Tillotson equation of state, which is not built.
*TIME
0.01, 0.0, 0.0, 1.0e-3
*CURVE
7
0.0, 300.0e6
1.0, 400.0e6
*MAT_METAL
1, 7850.0, 2.0e11, 0.3, 0, 0, 5
7
*EOS_TILLOTSON
5, 1.0e10, 2.0e10, 0.5, 1.5, 5.0, 5.0, 2.0e6
*END
