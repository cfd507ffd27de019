*KEYWORD
$ Linear tetrahedra, hexahedra and prisms and quadratic tetrahedra whose node
$ and element IDs are out of order, a part-ID change and an order change. The
$ quadratic tetrahedron stands apart from the converted linear ones.
*TIME
0.01
*MAT_ELASTIC
1, 1000.0, 1.0e7, 0.3
*PART
"Left"
3, 1
*PART
"Right"
1, 1
*PART
"Moved"
7, 1
*NODE
30, 0.0, 0.0, 0.0
10, 1.0, 0.0, 0.0
20, 0.0, 1.0, 0.0
40, 0.0, 0.0, 1.0
5, 1.0, 1.0, 0.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
51, 2.0, 0.0, 0.0
52, 3.0, 0.0, 0.0
53, 2.0, 1.0, 0.0
54, 2.0, 0.0, 1.0
11, 2.5, 0.0, 0.0
12, 2.5, 0.5, 0.0
13, 2.0, 0.5, 0.0
14, 2.0, 0.0, 0.5
15, 2.5, 0.0, 0.5
16, 2.0, 0.5, 0.5
*ELEMENT_SOLID
      90       1      30      10       5      20      40       6       7       8
*ELEMENT_LTET
      70       3      30      10      20      40
      15       3      10       5      20       7
*ELEMENT_LPRISM
      40       1      30      10      20      40       6       8
*ELEMENT_QTET
      25       3
      51      52      53      54      11      12      13      14      15      16
*CHANGE_P-ORDER
"quadratic left part"
         6         3         2         0
*CHANGE_PART_ID
"right to moved"
         4
         1         7         0
*END
