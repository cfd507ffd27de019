*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.2e-4
*OUTPUT
1.0, 2.0e-6, 0.6e-4
*EOS_GRUNEISEN
1, 1.49, 2.0, 0.0, 0.0
*MAT_JC
"copper"
1, 8930.0, 1.24e11, 0.34, 0, 0, 1
90.0e6, 292.0e6, 0.31, 0.025, 1.09, 293.0, 1356.0, 1.0
383.0, 0.9
*PART
"bar"
1, 1
*GEOMETRY_BOX
"bar"
5, 0
0.0, 0.0, 0.0, 0.6, 0.08, 0.08
*GEOMETRY_BOX
"near probe"
7, 0
0.14, 0.0, 0.0, 0.16, 0.08, 0.08
*GEOMETRY_BOX
"far probe"
8, 0
0.34, 0.0, 0.0, 0.36, 0.08, 0.08
*SPH_SENSOR_STATE
1, 7, 1
*SPH_SENSOR_STATE
2, 8, 1
*INITIAL_VELOCITY
6, 1, -200.0, 0.0, 0.0
0.0, 0.0, 0.0
$ A Johnson-Cook copper bar (Mie-Grueneisen) between lateral mirror planes
$ runs at 200 m/s onto a mirror wall (Solid Nerivald-ALE, formulation 1006):
$ two probes 0.2 m apart record the elastic precursor and the plastic front.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.02, 0.02, 0.02, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.08, 0.08
1, 1, 1, 0, 1, 1
*END
