*KEYWORD
$ An SPH sub-domain naming a material that does not exist.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 2000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_SPH
"sub 1"
1, 0
77                           0
0.0
0.0
*END
