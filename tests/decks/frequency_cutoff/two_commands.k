*KEYWORD
$ Two elastic hexahedra with two cut-off commands: the first over the
$ part with a titled command, the second over the same part with a target
$ step and a scale function (the later command takes the elements).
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
*FUNCTION
5
2.0
*FREQUENCY_CUTOFF
"block region"
3
6, 1, 0.0, 2.0
*FREQUENCY_CUTOFF
44
6, 1, 1.0e-5, fcn(5)
*END
