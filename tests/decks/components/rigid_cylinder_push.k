*KEYWORD
$ An element-free cylinder, the only body of a rigid part (no node), driven
$ down at 10 m/s onto a free elastic block, which it throws off at about
$ twice its speed.
*UNIT_SYSTEM
SI
*TIME
1.0e-4, 0.9
*OUTPUT
1.0e-5, 1.0e-6
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.3
*MAT_RIGID
2, 7850.0, 2.1e11, 0.3
*PART
"block"
1, 1
*PART
"punch"
2, 2
*CONTACT
"push"
         1         0         0
         6         1         6         1       0.0       0.0
         0       0.0         0         0
         0         0         0       0.0         0         2
*COMPONENT_BOX
"block"
1, 1, 4, 4, 4, 0
0.0, 0.0, 0.0, 0.01, 0.01, 0.01
*COMPONENT_CYLINDER
"punch"
2, 2, 0, 0, 0, 0
-0.005, 0.0132, 0.005, 0.015, 0.0132, 0.005, 0.003, 0
*CURVE
3
0.0, 1.0
1.0, 1.0
*BC_MOTION
6, 2, 6, 7, 0, 0, 0.0, 0.0
1, 2, 3, -10.0
*END
