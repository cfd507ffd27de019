*KEYWORD
*UNIT_SYSTEM
SI
*TIME
4.0e-5
*OUTPUT
1.0, 1.0e-6, 2.0e-5
*MAT_USER_3
"explosive"
1, 1800.0, 1.0e10, 0.3, 0, 0, 0
5.0e7, 0.0, 1.0, 5.0e11, 1.0e10, 1.0e9, 4.5, 1.2
0.3, 0.0, 100.0, 4.0, 1.0e-10, 1.0e9, 1.0e9, 0.0
0.3, 1.0e6, 0.0, 1.0, 0.0
*PART
"charge"
1, 1
*GEOMETRY_BOX
"charge"
5, 0
0.0, 0.0, 0.0, 0.1, 0.02, 0.02
*GEOMETRY_BOX
"far end"
7, 0
0.08, 0.0, 0.0, 0.1, 0.02, 0.02
*SPH_SENSOR_STATE
1, 5, 1
*SPH_SENSOR_STATE
2, 7, 1
*INITIAL_VELOCITY
6, 1, -500.0, 0.0, 0.0
0.0, 0.0, 0.0
$ A column of reactive explosive between lateral mirror planes runs at
$ 500 m/s onto a mirror wall (Solid Nerivald-ALE, formulation 1006): the
$ impact pressure ignites it and the burn runs through the column.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.005, 0.005, 0.005, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.02, 0.02
1, 1, 1, 0, 1, 1
*END
