*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.4e-4
*OUTPUT
1.0, 2.0e-6, 0.7e-4
*MAT_ELASTIC
"steel"
1, 7850.0, 2.057142857e11, 0.2857142857
*PART
"bar"
1, 1
*GEOMETRY_BOX
"bar"
5, 0
0.0, 0.0, 0.0, 1.2, 0.16, 0.16
*GEOMETRY_BOX
"near probe"
7, 0
0.30, 0.0, 0.0, 0.34, 0.16, 0.16
*GEOMETRY_BOX
"far probe"
8, 0
0.62, 0.0, 0.0, 0.66, 0.16, 0.16
*SPH_SENSOR_STATE
1, 7, 1
*SPH_SENSOR_STATE
2, 8, 1
*INITIAL_VELOCITY
6, 1, -10.0, 0.0, 0.0
0.0, 0.0, 0.0
$ An elastic steel bar (K 160 GPa, G 80 GPa) between lateral mirror planes
$ runs at 10 m/s onto a mirror wall (Solid Nerivald-ALE, formulation 1006):
$ two probes of 16 particles each record the compression front.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.04, 0.04, 0.04, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.16, 0.16
1, 1, 1, 0, 1, 1
*END
