*KEYWORD
*UNIT_SYSTEM
SI
*TIME
2.5e-5
$ A TNT column 0.2 m long (rho0 1630, D 6930, P_CJ 21 GPa), lit at time 0
$ at the centre of its lower end: the charge burns upwards at D
$ (Symplectic SPH, programmed burn). Particle files every microsecond.
*MAT_FLUID
"tnt"
3, 1630.0, 1.0e9, 0.0, -1.0e5, 0, 0
0.0
*EOS_JWL
"tnt"
7, 371.2e9, 3.231e9, 4.15, 0.95, 0.30, 7.0e9, 0.0
0.0
*PART
"charge"
1, 3, 7
*GEOMETRY_BOX
"column"
5, 0
0.0, 0.0, 0.0, 0.02, 0.02, 0.2
*DETONATION_POINT_COORDINATE
0.01, 0.01, 0.0, 0.0, 6930.0, 0.0, 21.0e9
*OUTPUT
1.0e-6, 5.0e-6, 0.0, 0, 1.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 101
1, 5, 0.0025, 0.0025, 0.0025, 0.1, 0.0, 0.0
*SPH_DOMAIN
-0.1, -0.1, -0.1, 0.12, 0.12, 0.3
0, 0, 0, 0, 0, 0
*END
