*KEYWORD
*UNIT_SYSTEM
SI
*TIME
0.1
*MAT_FLUID
"water"
1, 1000.0, 2.0e6, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_BOX
"water"
5, 0
0.0, 0.0, 0.0, 0.4, 0.4, 0.6
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*LOAD_GRAVITY
3, 42
$ Water at rest in a tank of mirror walls open at the top (Nerivald-ALE SPH,
$ formulation 6), the sound speed 10 times the largest free-fall speed.
$ Histories every 0.01, a restart dump at half time.
*OUTPUT
1.0, 0.01, 0.05
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 6
1, 5, 0.05, 0.05, 0.05, 0.1, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 0.4, 0.4, 2.0
1, 1, 1, 1, 1, 0
*END
