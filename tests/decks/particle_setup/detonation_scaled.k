*KEYWORD
$ A detonation point read under an include transformation that scales by
$ 0.1: the point and its radius are echoed as transformed.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 2000
0.0, 0.0, 0.0, 0.2, 0.1, 0.1
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_HE
"charge"
1, 0
TNT                          0
0.0
0.0
*TRANSFORM

0.1, 0.1, 0.1, 0, 0, 0, 0, 0
*PARTICLE_DETONATION
1, 0
0.01, 0.05, 0.02, 0.0, 0.05, 0, 0, 0
*TRANSFORM_END
1
*END
