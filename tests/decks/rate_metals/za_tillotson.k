*KEYWORD
$ A ZA material names a Tillotson equation of state, which is not built.
*TIME
0.01, 0.0, 0.0, 1.0e-3
*MAT_ZA
1, 8960.0, 1.3e11, 0.34, 0, 5, 6
40.0e6, 0.2e6, 1.0e-4, 100.0e6, 0.5, 200.0e6, 800.0e6, 0.0
0.003, 0.0001, 0.004, 0.0002, 1.0
*PROP_THERMAL
5, 0.0, 0.0, 0.0, 0.0, 293.0, 0.0, 1
*EOS_TILLOTSON
6, 1.0e10, 2.0e10, 0.5, 1.5, 5.0, 5.0, 2.0e6
*END
