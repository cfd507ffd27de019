*KEYWORD
*UNIT_SYSTEM
SI
*OUTPUT
1.0e-4, 1.0e-5, 0.0, 0, 1.0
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
*GEOMETRY_BOX
"upper half"
6, 0
0.0, 0.0, 0.5, 1.0, 1.0, 1.5
*GEOMETRY_BOX
"thin"
7, 0
0.0, 0.0, 0.0, 0.15, 1.0, 1.0
$ Particle files for visualisation: the fifth real of OUTPUT.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*END
