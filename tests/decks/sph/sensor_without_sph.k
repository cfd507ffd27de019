*KEYWORD
$ An SPH sensor in a deck without SPH particles.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*GEOMETRY_BOX
6, 0
0.0, 0.0, 0.0, 1.0, 1.0, 0.5
*SPH_SENSOR_PRESSURE
1, 6
*END
