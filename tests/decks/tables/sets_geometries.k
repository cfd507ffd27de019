*KEYWORD
$ Two hexahedra side by side, a box around the right end and a sphere around
$ node 1, and one set of each kind that needs no face table.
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
9, 2.0, 0.0, 0.0
10, 2.0, 1.0, 0.0
11, 2.0, 0.0, 1.0
12, 2.0, 1.0, 1.0
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
       2       1       2       9      10       3       6      11      12       7
*GEOMETRY_BOX
"right end"
         1         0
1.5, -1.0, -1.0, 2.5, 2.0, 2.0
*GEOMETRY_SPHERE
"first corner"
         2         0
0.0, 0.0, 0.0, 0.5, 0.0
*SET_NODE
"three nodes"
         7
         7         1         2
*SET_ELEMENT
"both elements"
         5
         2         1
*SET_GEOMETRY
"box less sphere"
         3
         1        -2
*END
