*KEYWORD
$ A hexahedron whose first two corners are one node: its edge 1-2 has equal ends.
*TIME
0.01
*PART
"Block"
1, 0
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
       1       1       1       1       3       4       5       6       7       8
*END
