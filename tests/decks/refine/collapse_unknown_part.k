*KEYWORD
$ A thickness collapse that names a part the model does not have stops the
$ build in the command's context before any file is written.
*TIME
1.0e-7
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.3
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
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*COLLAPSE_PART_THICKNESS
"unknown part"
1
6, 99
*END
