*KEYWORD
$ Two hexahedra side by side and a pipe, a plane, an ellipsoid and a
$ combination of the three (plane less pipe, then the ellipsoid added).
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
*GEOMETRY_PIPE
"axis"
         3         0
-0.5, 0.0, 0.0, 2.5, 0.0, 0.0, 0.5, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*GEOMETRY_PLANE
"left of x = 1.5"
         4         0
1.5, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0
*GEOMETRY_ELLIPSOID
"right end"
         5         0
2.0, 0.5, 0.5, 0.5, 1.0, 1.0
*GEOMETRY_COMBINE
"plane less pipe, and the ellipsoid"
         6         0
4, -3, 0, 5
*END
