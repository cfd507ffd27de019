*KEYWORD
$ A teleport in a coordinate system that does not exist.
*TIME
      0.01       0.0       0.0       0.0
*OUTPUT
       1.0    2.5e-4       1.0
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"kept"
1, 1
*PART
"stopped"
2, 1
*NODE
1, 0.000, 0.000, 0.000
2, 0.100, 0.000, 0.000
3, 0.100, 0.100, 0.000
4, 0.000, 0.100, 0.000
5, 0.000, 0.000, 0.100
6, 0.100, 0.000, 0.100
7, 0.100, 0.100, 0.100
8, 0.000, 0.100, 0.100
9, 0.500, 0.000, 0.000
10, 0.600, 0.000, 0.000
11, 0.600, 0.100, 0.000
12, 0.500, 0.100, 0.000
13, 0.500, 0.000, 0.100
14, 0.600, 0.000, 0.100
15, 0.600, 0.100, 0.100
16, 0.500, 0.100, 0.100
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 9, 10, 11, 12, 13, 14, 15, 16
*INITIAL_VELOCITY
         6         1       1.0       0.0       0.0
*INITIAL_VELOCITY
         6         2       1.0       0.0       0.0
*BC_TELEPORT
"jump"
         3
$  entity        id      csys      time    repeat  velocity
         6         1         5     0.005         0         1
$      dx        dy        dz        rx        ry        rz        vx        vy        vz
       0.0       0.0       0.5       0.0       0.0       0.0       0.0       0.0       0.0
*SET_NODE
1
1, 9
*OUTPUT_NODE
1, 1
*END
