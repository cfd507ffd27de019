*KEYWORD
$ Air over the whole box and two clean-up commands, the second under its
$ other name and without a title: the echo of both records.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 1000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*GEOMETRY_SPHERE
"ball"
3, 0
1.0, 0.5, 0.25, 0.1
*PARTICLE_AIR
"air"
1, 0
AIR                          0
0.0
0.0
*PARTICLE_DOMAIN_CLEANUP
"stray air"
1, 2.5e-4, 3, 2, 1.5e-6, 0.25, 12.0
1.0, 0.0, -0.5
*CLEANUP_PARTICLE_SPH
1, 0.0, 0, 0, 0.0, 0.0, 0.0
0.0, 0.0, 0.0
*END
