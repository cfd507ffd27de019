*KEYWORD
*UNIT_SYSTEM
SI
*TIME
0.08
*MAT_FLUID
"water"
1, 1000.0, 2.0e6, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_BOX
"magazine"
5, 0
0.0, 0.0, 0.0, 0.1, 0.1, 0.1
$ The box's 1,000 particles wait in the emitter and move up at 1 m/s; each
$ enters the model as it reaches the top face z = 0.1, so the stream above
$ the box grows by one layer of 100 particles every 0.01 s (Symplectic SPH).
$ Histories every 0.005, a restart dump at half time, particle files at the
$ start and the end.
*SPH_EMITTER
1, 3, 1.0, 0.0
*OUTPUT
0.08, 0.005, 0.04, 0, 1.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 101
1, 5, 0.01, 0.01, 0.01, 0.1, 0.0, 0.0
*SPH_DOMAIN
-0.1, -0.1, -0.1, 0.2, 0.2, 0.5
0, 0, 0, 0, 0, 0
*END
