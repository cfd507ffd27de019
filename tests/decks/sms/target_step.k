*KEYWORD
$ SMS factor 10 limited by the target step 3.2e-6 s: the two elements, each
$ with four corners of its own (size factor 0.75), of critical step
$ h / c = 0.75 * 1.5997e-6 = 1.1998e-6 s, take the factor
$ (3.2e-6 / 1.1998e-6)^2 = 7.1134, so the step is
$ 0.9 sqrt(0.9 * 7.1134 + 1) h / c = 2.93785e-6 s.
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
6, 1, 10.0, 3.2e-6, 0.0
*OUTPUT_NODE
0, 1
0, 12
*END
