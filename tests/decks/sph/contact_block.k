*KEYWORD
$ A water box of 1 m with a steel block of 0.4 m standing in its middle:
$ the particles inside the block are removed at the set-up.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_FLUID
"water"
1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0
0.0
*MAT_ELASTIC
"steel"
2, 7850.0, 2.0e11, 0.3
*PART
"water"
1, 1
*PART
"block"
2, 2
*NODE
1, 0.3, 0.3, 0.3
2, 0.7, 0.3, 0.3
3, 0.7, 0.7, 0.3
4, 0.3, 0.7, 0.3
5, 0.3, 0.3, 0.7
6, 0.7, 0.3, 0.7
7, 0.7, 0.7, 0.7
8, 0.3, 0.7, 0.7
*ELEMENT_SOLID
1, 2, 1, 2, 3, 4, 5, 6, 7, 8
*GEOMETRY_BOX
"water box"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
*SPH
6, 2, 0.0, 0.0, 0.0, 1.0e9, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
