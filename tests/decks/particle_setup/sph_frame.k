*KEYWORD
$ Water particles on the SPH lattice filling the particle domain box.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_FLUID
"water"
1, 1000.0, 2.2e9, 0.0, -1.0e5, 0, 0
0.0
*PARTICLE_DOMAIN
0, 0, 2000
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_SPH
"water"
4, 0
1                            0
0.0
0.0
*END
