*KEYWORD
$ A shaped-charge sensor without bins.
*UNIT_SYSTEM
SI
*OUTPUT
1.0e-4, 1.0e-5, 0.0, 0, 1.0
*TIME
1.0e-3
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*LOAD_GRAVITY
3, 42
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
"lower half"
6, 0
0.0, 0.0, 0.0, 1.0, 1.0, 0.5
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*SPH_SENSOR_PRESSURE
1, 6
*SPH_SENSOR_WATER_LEVEL
2, 5
*SPH_SENSOR_FLOW
3, 0.5, 0.5, 0.0, 0.2, 0.0, 0.0, 1.0
*SPH_SENSOR_STATE
5, 6, 1
4, 6, 1
*SPH_SENSOR_SHAPED_CHARGE
1
1, 0.0, 0.0, 1.0, 0, 1
*END
