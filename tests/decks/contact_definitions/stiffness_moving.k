*KEYWORD
$ Automatic penalty stiffness of a steel part (a cube of 0.1 m and a slab of
$ 0.1 x 0.1 x 0.05 m) against an aluminium cube that moves at 1500 m/s.
*TIME
1.0e-4
*UNIT_SYSTEM
SI
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*MAT_ELASTIC
2, 2700.0, 7.0e10, 0.33
*PART
"steel"
1, 1
*PART
"aluminium"
2, 2
*NODE
1, 0.0, 0.0, 0.0
2, 0.1, 0.0, 0.0
3, 0.1, 0.1, 0.0
4, 0.0, 0.1, 0.0
5, 0.0, 0.0, 0.1
6, 0.1, 0.0, 0.1
7, 0.1, 0.1, 0.1
8, 0.0, 0.1, 0.1
11, 0.0, 0.0, 0.1
12, 0.1, 0.0, 0.1
13, 0.1, 0.1, 0.1
14, 0.0, 0.1, 0.1
15, 0.0, 0.0, 0.2
16, 0.1, 0.0, 0.2
17, 0.1, 0.1, 0.2
18, 0.0, 0.1, 0.2
21, 0.2, 0.0, 0.0
22, 0.3, 0.0, 0.0
23, 0.3, 0.1, 0.0
24, 0.2, 0.1, 0.0
25, 0.2, 0.0, 0.05
26, 0.3, 0.0, 0.05
27, 0.3, 0.1, 0.05
28, 0.2, 0.1, 0.05
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
3, 1, 21, 22, 23, 24, 25, 26, 27, 28
*CONTACT
         3         0         0
         6         1         6         2
*CONTACT_ACCURACY
"aluminium faces"
         5         6         2         4         1
*INITIAL_VELOCITY
         6         2       0.0       0.0   -1500.0
*END
