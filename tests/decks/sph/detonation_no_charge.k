*KEYWORD
*UNIT_SYSTEM
SI
*TIME
0.1
*MAT_FLUID
"water"
1, 1000.0, 2.0e6, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_BOX
"water"
5, 0
0.0, 0.0, 0.0, 0.4, 0.4, 0.6
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*LOAD_GRAVITY
3, 42
$ Water in a tank of mirror walls (Symplectic SPH, formulation 101).
*OUTPUT
1.0, 0.01, 0.05
$ A detonation point with no explosive row: nothing would burn, so the
$ command is refused by name.
*DETONATION_POINT_COORDINATE
0.2, 0.2, 0.0, 0.0, 1500.0, 0.0, 0.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 101
1, 5, 0.05, 0.05, 0.05, 0.1, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 0.4, 0.4, 2.0
1, 1, 1, 1, 1, 0
*END
