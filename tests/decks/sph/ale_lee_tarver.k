*KEYWORD
*UNIT_SYSTEM
SI
*TIME
4.0e-5
*OUTPUT
1.0, 1.0e-6, 2.0e-5
*MAT_LEE_TARVER
"explosive"
1, 1900.0, 7.8e9, 0.3, 0.0, 0.0, 0.0
5.0e7, 0.0, 1.0, 7.781e13, -5.031e9, 11.3, 1.13, 0.8938
6.5467e11, 7.1236e9, 4.5, 1.5, 0.5, 6.9e9, 1.0
0.05, 0.667, 0.667, 0.111, 0.0, 0.0, 1.0e7, 2.0
1.0, 1.0, 0.02, 1.0, 0.0, 5.0e-3, 0.0, 0.0
526.3, 1308.95, 1100.0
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
$ A column of Lee-Tarver explosive (the unreacted solid without pressure at
$ its initial density and 298 K, a 50 MPa strength; card 6 the specific heats
$ of the products and the solid, and Cp) between lateral mirror planes runs
$ at 500 m/s onto a mirror wall (Solid Nerivald-ALE, formulation 1006): the
$ impact compression ignites it and the growth term burns the column through.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.005, 0.005, 0.005, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.02, 0.02
1, 1, 1, 0, 1, 1
*END
