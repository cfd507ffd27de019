*KEYWORD
$ A user explosive with a co-volume of 0.8.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 2000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_HE
"sub 1"
1, 0
USER                         0
1630.0, 7.0e9, 1.3, 0.8, 6930.0
0.0
*END
