*KEYWORD
$ A water ball of particles and a springback phase after the termination
$ time: the phase has no node to settle and ends at its 11th sample, about
$ forty cycles after the end time.
*UNIT_SYSTEM
SI
*TIME
5.0e-4
*OUTPUT
2.5e-4, 2.5e-4, 0.0
*MAT_FLUID
"water"
1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_SPHERE
"bead"
9, 0
0.5, 0.5, 0.5, 0.2, 0.0
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
1, 9, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
*SPRINGBACK
1e-3, 1e-4
*END
