*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.4e-4
*OUTPUT
1.0, 2.0e-6, 0.7e-4
*MAT_JC
"steel"
1, 7850.0, 2.057142857e11, 0.2857142857, 0, 0, 0, 0
1.0e10, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0
452.0, 0.9, 0, 0, 0, 0, 0, 0
*PART
"bar"
1, 1
*GEOMETRY_BOX
"bar"
5, 0
0.0, 0.0, 0.0, 0.8, 1.2, 0.0
*GEOMETRY_BOX
"near probe"
7, 0
0.36, 0.30, -1.0, 0.44, 0.34, 1.0
*GEOMETRY_BOX
"far probe"
8, 0
0.36, 0.62, -1.0, 0.44, 0.66, 1.0
*SPH_SENSOR_STATE
1, 7, 1
*SPH_SENSOR_STATE
2, 8, 1
*INITIAL_VELOCITY
6, 1, 0.0, -10.0, 0.0
0.0, 0.0, 0.0
$ A plane Johnson-Cook steel block far below yield (K 160 GPa, G 80 GPa) runs at 10 m/s onto
$ its mirror image across y = 0 (symmetry ghosts): the compression front
$ passes two probes 0.32 m apart.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 24
1, 5, 0.01, 0.01, 0.0, 0.5, 0.0, 0.0
*BC_SYMMETRY
2, 0, 0, 0, 0.0
*END
