*KEYWORD
$ An elastic cube held at its base, pulled along z at one top corner, with
$ node and element histories.
*TIME
      0.01       0.0       0.0     1e-6
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"cube"
1, 1
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*SET_NODE
1
1, 2, 3, 4
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*CURVE
        42
0.0, 1.0
1.0, 1.0
*BC_MOTION
1, 1, 7
*LOAD_FORCE
0, 7, 3, 42, 1000.0
*OUTPUT_NODE
0, 7
*OUTPUT_ELEMENT
4, 1
*END
