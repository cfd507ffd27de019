*KEYWORD
$ One elastic cube whose node 8 is defined twice: an input error found by
$ the model build, which leaves the model for inspection.
*TIME
1.0e-3
*MAT_ELASTIC
"elastic"
1, 7850.0, 2.1e11, 0.3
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
8, 0.0, 1.0, 2.0
*ELEMENT_SOLID
5, 1, 1, 2, 3, 4, 5, 6, 7, 8
*END
