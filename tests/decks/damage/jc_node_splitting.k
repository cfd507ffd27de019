*KEYWORD
$ Failure type 2: node splitting; one element has no split node and runs.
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
*MAT_JC
"jc steel"
1, 7850.0, 2.1e11, 0.3, 3
2.0e8, 0.0, 0.5, 0.0, 0.0, 293.0, 1800.0, 1.0
*PROP_DAMAGE_JC
"jc damage"
3, 2
0.05, 0.2, -1.5, 0.0, 0.0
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
