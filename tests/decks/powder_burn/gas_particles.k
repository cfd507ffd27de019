*KEYWORD
$ The burn-back deck with 500 gas particles asked for its propellant part,
$ released into a particle domain around the grain; dumped at 6e-4, while
$ the burning faces release particles.
*UNIT_SYSTEM
SI
*TIME
$  t_end
1.2e-3, 0.0, 0.0, 0.0
*OUTPUT
1.0, 1.0e-4, 6.0e-4
$ Burn rate: constant 5 m/s.
*CURVE
5
0.0, 5.0
1.0, 5.0
*MAT_POWDER_BURN
$   id    rho      E     nu    dmg
1, 1600.0, 1.0e9, 0.3, 0, 0, 0
$   cv  gamma     e0    b  lcid     Ti     pi   ti
0.0, 1.4, 4.0e6, 1.0, 5, 1.0e20, 1.0e20, 0.0
$ local      A      B    n     T0
0.0, 1.0e7, 1.0e8, 0.5, 293.0
*PART
"grain with gas particles"
1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 500.0
*ELEMENT_SOLID
1, 1, 1, 5, 7, 3, 2, 6, 8, 4
2, 1, 5, 9, 11, 7, 6, 10, 12, 8
*NODE
1, 0, 0, 0
2, 0, 0, 0.01
3, 0, 0.01, 0
4, 0, 0.01, 0.01
5, 0.01, 0, 0
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0
8, 0.01, 0.01, 0.01
9, 0.02, 0, 0
10, 0.02, 0, 0.01
11, 0.02, 0.01, 0
12, 0.02, 0.01, 0.01
*PARTICLE_DOMAIN
6, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0
-0.05, -0.05, -0.05, 0.07, 0.06, 0.06
1, 1, 1, 1, 1, 1
0.0, 0, 0
*POWDER_BURN_IGNITE
1
$     x      y      z     time  radius   temperature  rate  flag
0.0, 0.0, 0.0, 2.0e-4, 1.0e-3, 600.0, 0.0, 0.0
$ Corner node 1 and the middle node 5 of the edge y = z = 0.
*OUTPUT_NODE
0, 1
*OUTPUT_NODE
0, 5
*END
