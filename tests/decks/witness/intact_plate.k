*KEYWORD
$ A plate of two hexahedra that nothing hits: witness plate 3 writes its
$ title table, one row of zeros per ASCII time and an outline file without
$ nodes.
*TIME
0.001, 0.0, 0.0, 0.0001
*OUTPUT
0.001, 0.0005
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"plate"
1, 1
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 0.1
6, 1.0, 0.0, 0.1
7, 1.0, 1.0, 0.1
8, 0.0, 1.0, 0.1
9, 2.0, 0.0, 0.0
10, 2.0, 1.0, 0.0
11, 2.0, 0.0, 0.1
12, 2.0, 1.0, 0.1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 1, 2, 9, 10, 3, 6, 11, 12, 7
*OUTPUT_WITNESS_PLATE
"behind the target"
3, 1, 0.0, 0.0, 1.0, 1
*END
