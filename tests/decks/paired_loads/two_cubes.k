*KEYWORD
$ Two steel cubes of 1 cm, their centres 2 cm apart along x, pushed apart
$ by a force of 1 N (curve 7, volume switch 1): the left cube's nodes get
$ -1 N along x, the right cube's +1 N; each cube's momentum grows as t.
*UNIT_SYSTEM
1
*TIME
$   t_end        sf    dt_min    dt_max
   1.0e-4       0.6       0.0       0.0
*OUTPUT
$  result     ascii      dump
      1.0    5.0e-5       1.0
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.0
*PART
"left"
1, 1
*PART
"right"
2, 1
*CURVE
         7
0.0, 1.0
1.0, 1.0
*NODE
1, 0.0000, 0.0000, 0.0000
2, 0.0000, 0.0100, 0.0000
3, 0.0000, 0.0000, 0.0100
4, 0.0000, 0.0100, 0.0100
5, 0.0100, 0.0000, 0.0000
6, 0.0100, 0.0100, 0.0000
7, 0.0100, 0.0000, 0.0100
8, 0.0100, 0.0100, 0.0100
9, 0.0200, 0.0000, 0.0000
10, 0.0200, 0.0100, 0.0000
11, 0.0200, 0.0000, 0.0100
12, 0.0200, 0.0100, 0.0100
13, 0.0300, 0.0000, 0.0000
14, 0.0300, 0.0100, 0.0000
15, 0.0300, 0.0000, 0.0100
16, 0.0300, 0.0100, 0.0100
*ELEMENT_SOLID
1, 1, 1, 5, 6, 2, 3, 7, 8, 4
2, 2, 9, 13, 14, 10, 11, 15, 16, 12
*LOAD_FORCE_INTERACT
"pair"
         5
         6         1         6         2         7         0         0         1
*END
