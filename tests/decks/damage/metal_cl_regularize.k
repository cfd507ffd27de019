*KEYWORD
$ The block of cl_pull.k in METAL (flow stress 2e8 Pa) with the size-
$ regularised Cockcroft-Latham damage: Wc = 3e7 J/m^3, ratio0 = 1.5,
$ dmg0 = 0, c = 1. The linear hexahedron of 10 mm edge has the size vectors
$ 3 x 10 mm along its axes; over its wall thickness of 10 mm their length
$ along the pull is 3, so the work grows twice as fast, (3 / 1.5)^1, and the
$ element erodes at the plastic strain Wc / (2 A) = 0.075.
*TIME
$   t_end        sf    dt_min    dt_max
    5.0e-4       0.5       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-9    1.0e-3
*CURVE
        42
0.0, 0.0
1.0e-4, 5.0
1.0, 5.0
*CURVE
        5
0.0, 2.0e8
1.0, 2.0e8
*MAT_METAL
"metal steel"
1, 7850.0, 2.1e11, 0.3, 3
5, 0.0
*PROP_DAMAGE_CL_REGULARIZE
"cl damage"
3, 1
3.0e7, 1.5, 0.0, 1.0
*PART
"block"
1, 1
*NODE
1, 0.00, 0.00, 0.00, 7
2, 0.01, 0.00, 0.00, 5
3, 0.01, 0.01, 0.00, 3
4, 0.00, 0.01, 0.00, 6
5, 0.00, 0.00, 0.01, 4
6, 0.01, 0.00, 0.01, 2
7, 0.01, 0.01, 0.01, 0
8, 0.00, 0.01, 0.01, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*SET_NODE
"pulled face"
         1
         2         3         6         7
*BC_MOTION
1, 1
1, 1, 42
*OUTPUT_ELEMENT
4, 1
*END
