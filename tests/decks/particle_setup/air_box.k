*KEYWORD
$ Air over the whole 2 x 1 x 0.5 m box (geometry 0): the volume is the box's,
$ the mass 1.2 kg/m3 times the placed share of it.
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*PARTICLE_DOMAIN
0, 0, 1000
0.0, 0.0, 0.0, 2.0, 1.0, 0.5
0, 0, 0, 0, 0, 0
0.0, 0, 0
*PARTICLE_AIR
"air"
1, 0
AIR                          0
0.0
0.0
*END
