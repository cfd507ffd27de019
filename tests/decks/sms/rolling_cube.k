*KEYWORD
$ One free steel cube (edge 0.01, nodal mass 9.8125e-4 kg) pushed by nodal
$ forces m a with a = 10 along y, while element mass scaling to the minimum
$ step 3e-6 s adds mass. Rolling mass scaling with sf = 1 gives the added mass
$ the group's rigid acceleration: every node accelerates at 10.
*TIME
2.0e-4, 0.9, 3.0e-6, 0.0
*OUTPUT
1.0e-3, 1.0e-5, 1.0e-3
*CURVE
        42
0.0, 1.0
1.0, 1.0
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*PART
"cube"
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
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*LOAD_FORCE
0, 1, 2, 42, 9.8125e-3
*LOAD_FORCE
0, 2, 2, 42, 9.8125e-3
*LOAD_FORCE
0, 3, 2, 42, 9.8125e-3
*LOAD_FORCE
0, 4, 2, 42, 9.8125e-3
*LOAD_FORCE
0, 5, 2, 42, 9.8125e-3
*LOAD_FORCE
0, 6, 2, 42, 9.8125e-3
*LOAD_FORCE
0, 7, 2, 42, 9.8125e-3
*LOAD_FORCE
0, 8, 2, 42, 9.8125e-3
*SMS_ROLLING
"whole cube"
1
6, 1, 1.0
*OUTPUT_NODE
0, 1
0, 7
*END
