*KEYWORD
$ A weld-simulation stress card for a node that does not exist: all-zero
$ stress cards are looked up too.
*TIME
    1.0e-6
*PART
"block"
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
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
*INITIAL_STRESS_WELDSIM
       1.0
         1    -1.0e8    -1.0e8    -1.0e8
        98       0.0
*END
