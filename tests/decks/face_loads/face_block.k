*KEYWORD
$ Two steel hexahedra of 1 cm in a row along x, the commands of load.k
$ (written by each test) on their faces: face set 5 is the end x = 0,
$ geometry 3 takes the faces of the second element, geometry 4 lies beside
$ the block and takes none; the coordinate system 11 has its origin 1 m in
$ front of the end x = 0.
*UNIT_SYSTEM
1
*TIME
$   t_end        sf    dt_min    dt_max
    4.0e-6       0.0       0.0       0.0
*OUTPUT
$  result     ascii      dump
      1.0    1.0e-6       1.0
*CURVE
        42
0.0, 1.0e6
1.0, 1.0e6
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"block"
1, 1
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.02, 0.00, 0.00
4, 0.00, 0.01, 0.00
5, 0.01, 0.01, 0.00
6, 0.02, 0.01, 0.00
7, 0.00, 0.00, 0.01
8, 0.01, 0.00, 0.01
9, 0.02, 0.00, 0.01
10, 0.00, 0.01, 0.01
11, 0.01, 0.01, 0.01
12, 0.02, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 5, 4, 7, 8, 11, 10
2, 1, 2, 3, 6, 5, 8, 9, 12, 11
*SET_FACE
5
1, 4, 10, 7
*SET_PART
7
1
*GEOMETRY_BOX
"second element"
         3         0
0.0101, -1.0, -1.0, 0.03, 1.0, 1.0
*GEOMETRY_BOX
"beside"
         4         0
1.0, 1.0, 1.0, 2.0, 2.0, 2.0
*SET_GEOMETRY
"both boxes"
         8
         3         4
*COORDINATE_SYSTEM_FIXED
"in front"
        11      -1.0     0.005     0.005
       1.0       0.0       0.0       0.0       1.0       0.0
*INCLUDE
load.k
*END
