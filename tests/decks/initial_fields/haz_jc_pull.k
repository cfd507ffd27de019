*KEYWORD
$ One Johnson-Cook hexahedron of 10 mm edge (part 1), a quarter-symmetric
$ block pulled along x at 1 m/s on its face x = 0.01, next to a free weld
$ element of another material (part 2) at x = -0.02 .. -0.01. The heat-affected
$ zone reads its yield stress and damage from curves of the distance to the
$ weld surface, measured as 0.999 of the normal distance d = x + 0.01: the
$ points at x = 0.0021132 and 0.0078868 (xi = -+0.57735) lie at the measures
$ s = 0.0121011 and 0.0178689 and start with the yield stress
$ w = 1e8 + 2e9 s = 1.242023e8 and 1.357377e8 Pa and the damage
$ 0.5 (1 - s/0.02) = 0.197472 and 0.053278.
*TIME
$   t_end        sf    dt_min    dt_max
    5.0e-5       0.5       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-6    1.0e-3
*CURVE
        42
0.0, 1.0
1.0, 1.0
*CURVE
        61
0.0, 1.0e8
0.03, 1.6e8
*CURVE
        62
0.0, 0.5
0.02, 0.0
*INITIAL_STATE_HAZ
$  weld    weld id      base    base id     yield    damage
     6         2         6         1        61        62
*MAT_JC
"jc steel"
1, 7850.0, 2.1e11, 0.3
2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0
*MAT_JC
"weld metal"
2, 7850.0, 2.1e11, 0.3
2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0
*PART
"block"
1, 1
*PART
"weld"
2, 2
*NODE
1, 0.00, 0.00, 0.00, 7
2, 0.01, 0.00, 0.00, 5
3, 0.01, 0.01, 0.00, 3
4, 0.00, 0.01, 0.00, 6
5, 0.00, 0.00, 0.01, 4
6, 0.01, 0.00, 0.01, 2
7, 0.01, 0.01, 0.01, 0
8, 0.00, 0.01, 0.01, 1
11, -0.02, 0.00, 0.00
12, -0.01, 0.00, 0.00
13, -0.01, 0.01, 0.00
14, -0.02, 0.01, 0.00
15, -0.02, 0.00, 0.01
16, -0.01, 0.00, 0.01
17, -0.01, 0.01, 0.01
18, -0.02, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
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
