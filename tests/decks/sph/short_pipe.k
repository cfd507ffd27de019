*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_FLUID
"water"
1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_BOX
"block"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
*GEOMETRY_PIPE
"short tube"
3, 0
2.0, 0.0, 0.0, 2.0, 0.0, 0.05, 0.5, 0.0
0.5, 0.0
$ The box of box_1006.k and a pipe shorter than one spacing (no layer):
$ the pipe adds no particle and leaves the critical step of the box.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
1, 3, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
