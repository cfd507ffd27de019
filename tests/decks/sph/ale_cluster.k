*KEYWORD
*UNIT_SYSTEM
SI
*TIME
0.17
*OUTPUT
1.0, 1.0e-3, 1.0
*MAT_FLUID
"water"
1, 1000.0, 2.5e7, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_BOX
"left block"
5, 0
0.0, 0.0, 0.0, 0.15, 0.3, 0.3
*GEOMETRY_BOX
"right block"
9, 0
0.2, 0.0, 0.0, 0.35, 0.3, 0.3
*GEOMETRY_BOX
"left half"
6, 0
-1.0, -1.0, -1.0, 0.175, 1.0, 1.0
*GEOMETRY_BOX
"right half"
7, 0
0.175, -1.0, -1.0, 1.0, 1.0, 1.0
*GEOMETRY_BOX
"all"
8, 0
-1.0, -1.0, -1.0, 1.0, 1.0, 1.0
*INITIAL_VELOCITY
9, 6, 1.0, 0.2, 0.0
0.0, 0.0, 0.0
*INITIAL_VELOCITY
9, 7, -1.0, 0.0, -0.3
0.0, 0.0, 0.0
*SPH_SENSOR_STATE
1, 8, 1
$ Two free blocks of water of one part run into each other (Solid
$ Nerivald-ALE, formulation 1006): 144 particles and no walls.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.05, 0.05, 0.05, 0.05, 0.0, 0.0
1, 9, 0.05, 0.05, 0.05, 0.05, 0.0, 0.0
*END
