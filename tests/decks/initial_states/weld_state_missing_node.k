*KEYWORD
$ A weld-simulation card with values for a node that does not exist.
*TIME
    1.0e-6
*PART
"block"
1, 1
*MAT_JC
"jc steel"
1, 7850.0, 2.1e11, 0.3
2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.01, 0.01, 0.00
4, 0.00, 0.01, 0.00
5, 0.00, 0.00, 0.01
6, 0.01, 0.00, 0.01
7, 0.01, 0.01, 0.01
8, 0.00, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_STATE_WELDSIM
         1
         1     1.0e8       0.1
        99     1.0e8       0.1
*END
