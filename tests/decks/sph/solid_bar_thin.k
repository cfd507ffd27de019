*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.6e-4
*OUTPUT
1.0, 1.0e-5, 0.8e-4
*MAT_ELASTIC
"steel"
1, 7850.0, 2.057142857e11, 0.2857142857
*PART
"bar"
1, 1
*GEOMETRY_BOX
"bar"
5, 0
0.0, 0.0, 0.0, 1.2, 0.04, 0.04
*INITIAL_VELOCITY
6, 1, -10.0, 0.0, 0.0
0.0, 0.0, 0.0
$ The confined bar of solid_bar_confined.k only two particles across: each
$ particle reaches both mirror planes of an axis, and the front still runs at
$ sqrt((K + 4G/3)/rho0).
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 5, 0.02, 0.02, 0.02, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.04, 0.04
1, 1, 1, 0, 1, 1
*END
