*KEYWORD
$ A steel cube of edge 2^-7 m moving at 8 m/s along x. A nodal force whose
$ function reads the x-displacement of sensor 5 switches on once the block
$ has moved 0.0004 m, at t = 5e-5 s.
*TIME
$   t_end        sf
    1.0e-4       0.5
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-9    1.0e-3
*PART
"block"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.0078125, 0.0, 0.0
3, 0.0078125, 0.0078125, 0.0
4, 0.0, 0.0078125, 0.0
5, 0.0, 0.0, 0.0078125
6, 0.0078125, 0.0, 0.0078125
7, 0.0078125, 0.0078125, 0.0078125
8, 0.0, 0.0078125, 0.0078125
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_VELOCITY
6, 1, 8.0, 0.0, 0.0
*OUTPUT_SENSOR
5, 1, 0.00390625, 0.00390625, 0.00390625
*FUNCTION
        42
H(dxs(5)-0.0004)
*LOAD_FORCE
0, 7, 2, 42, 1.0e-3
*END
