*KEYWORD
$ One linear hexahedron of steel, 10 mm edge: c = 6001 m/s, element size
$ 0.96 L, critical step 1.59974e-6 s, time step 0.9 of it.
*TIME
1.0e-5
*PART
"steel cube"
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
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
       1       1       1       2       3       4       5       6       7       8
*END
