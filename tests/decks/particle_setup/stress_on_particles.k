*KEYWORD
$ Initial stress of the SPH particles of a sub-domain from a function that
$ does not exist.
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
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_SPH
"water"
1, 0
1                            0
0.0
0.0
*INITIAL_STRESS_FUNCTION
        -9         1        77        77        77         0         0         0
         0
*END
