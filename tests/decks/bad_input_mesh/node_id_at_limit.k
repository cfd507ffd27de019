$ One hexahedron whose last node has ID 500000000.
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
500000000, 0.0, 0.1, 0.1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 500000000
*END
