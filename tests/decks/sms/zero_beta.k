*KEYWORD
$ An SMS command with factor 0 leaves the masses lumped: the step is the unscaled one.
$ Each of the two elements has four corners of its own (size factor 0.75):
$ lumped step 0.9 * 0.75 * 0.96 h / c = 1.07982e-6 s.
*TIME
2.0e-4, 0.9, 0.0, 0.0
*OUTPUT
1.0e-3, 1.0e-5, 1.0e-3
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*PART
"block"
1, 1
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
9, 0.0, 0.0, 0.03
10, 0.01, 0.0, 0.03
11, 0.01, 0.01, 0.03
12, 0.0, 0.01, 0.03
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 1, 5, 6, 7, 8, 9, 10, 11, 12
*LOAD_GRAVITY
2, 42, 0, 0, -1.0
*SMS
6, 1, 0.0, 0.0, 0.0
*OUTPUT_NODE
0, 1
0, 12
*END
