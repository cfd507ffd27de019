*KEYWORD
$ A propellant brick without stiffness (a rigid grain) moving at 2 m/s in y
$ under 4 N in x, spread evenly over its eight nodes.
*TIME
$  t_end    sf  dt_min  dt_max
1.0e-3, 0.0, 0.0, 1.0e-5
*OUTPUT
1.0, 1.0e-4, 1.0
*CURVE
5
0.0, 1.0
1.0, 1.0
*CURVE
6
0.0, 1.0
1.0, 1.0
*MAT_POWDER_BURN
1, 1600.0, 0.0, 0.3, 0, 0, 0
0.0, 1.4, 4.0e6, 1.0, 5, 1.0e20, 1.0e20, 0.0
0.0, 0.0, 0.0, 0.0, 293.0
*PART
"rigid grain"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
*INITIAL_VELOCITY
100, 0, 0.0, 2.0, 0.0
*LOAD_FORCE
0, 1, 1, 6, 0.5
*LOAD_FORCE
0, 2, 1, 6, 0.5
*LOAD_FORCE
0, 3, 1, 6, 0.5
*LOAD_FORCE
0, 4, 1, 6, 0.5
*LOAD_FORCE
0, 5, 1, 6, 0.5
*LOAD_FORCE
0, 6, 1, 6, 0.5
*LOAD_FORCE
0, 7, 1, 6, 0.5
*LOAD_FORCE
0, 8, 1, 6, 0.5
*OUTPUT_NODE
0, 1
*OUTPUT_NODE
0, 7
*END
