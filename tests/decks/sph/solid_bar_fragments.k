*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.4e-4
*OUTPUT
1.0, 1.0e-5, 0.7e-4, 2
*MAT_ELASTIC
"steel"
1, 7850.0, 2.057142857e11, 0.2857142857
*PART
"bar"
1, 1
*GEOMETRY_BOX
"bar"
5, 0
0.0, 0.0, 0.0, 1.2, 0.24, 0.24
*INITIAL_VELOCITY
6, 1, -10.0, 0.0, 0.0
0.0, 0.0, 0.0
$ An elastic steel bar (K 160 GPa, G 80 GPa, no equation of state: the
$ linear law of its bulk modulus) between lateral mirror planes runs at
$ 10 m/s onto a mirror wall (Solid SPH, formulation 1000); a dump at half time;
$ fraglist 2: the fragment table at the end.
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
1, 5, 0.03, 0.03, 0.03, 0.5, 0.0, 0.0
*SPH_DOMAIN
0.0, 0.0, 0.0, 5.0, 0.24, 0.24
1, 1, 1, 0, 1, 1
*END
