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
0.0, 0.0, 0.0, 1.2, 0.12, 0.12
*INITIAL_VELOCITY
6, 1, -10.0, 0.0, 0.0
0.0, 0.0, 0.0
$ A slender elastic steel bar (K 160 GPa, G 80 GPa, rho0 7850) between mirror
$ planes on all four long sides runs at 10 m/s end-on onto a mirror wall
$ (Solid SPH, formulation 1000): held laterally, the bar is in uniaxial
$ strain and its front runs at sqrt((K + 4G/3)/rho0) = 5828 m/s.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 5, 0.02, 0.02, 0.02, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.12, 0.12
1, 1, 1, 0, 1, 1
*END
