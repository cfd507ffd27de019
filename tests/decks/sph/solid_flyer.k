*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-4
*OUTPUT
1.0, 1.0e-6, 1.0
*EOS_GRUNEISEN
1, 1.49, 2.0, 0.0, 0.0
*MAT_JC
"copper"
1, 8930.0, 1.24e11, 0.34, 0, 0, 1
90.0e6, 292.0e6, 0.31, 0.025, 1.09, 293.0, 1356.0, 1.0
383.0, 0.9
*PART
"target"
1, 1
*PART
"flyer"
2, 1
*GEOMETRY_BOX
"target"
5, 0
0.0, 0.0, 0.0, 0.3, 0.04, 0.04
*GEOMETRY_BOX
"flyer"
6, 0
0.3, 0.0, 0.0, 0.6, 0.04, 0.04
*GEOMETRY_BOX
"probe"
7, 0
0.14, 0.0, 0.0, 0.16, 0.04, 0.04
*SPH_SENSOR_STATE
1, 7, 1
*INITIAL_VELOCITY
6, 2, -500.0, 0.0, 0.0
0.0, 0.0, 0.0
$ A copper flyer plate at 500 m/s onto a copper target at rest (Johnson-Cook,
$ Mie-Grueneisen with S 1.49), between lateral mirror planes, the target's
$ back on a mirror wall (Solid SPH, formulation 1000); a probe in the middle
$ of the target records the state behind the shock.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 5, 0.01, 0.01, 0.01, 0.5, 0.0, 0.0
2, 6, 0.01, 0.01, 0.01, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.04, 0.04
1, 1, 1, 0, 1, 1
*END
