$ One hexahedron whose last node has ID 499999999.
*KEYWORD
*TIME
1.0e-4
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"steel"
1, 1
*NODE
1, 0.0, 0.0, 0.0
2, 0.1, 0.0, 0.0
3, 0.1, 0.1, 0.0
4, 0.0, 0.1, 0.0
5, 0.0, 0.0, 0.1
6, 0.1, 0.0, 0.1
7, 0.1, 0.1, 0.1
499999999, 0.0, 0.1, 0.1
*INITIAL_DISPLACEMENT
6, 1, 0.0, 0.0, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 499999999
*END
