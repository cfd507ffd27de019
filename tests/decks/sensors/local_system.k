*KEYWORD
$ The moving block with two sensors at its centre given in a fixed system
$ whose origin is (1, 2, 3): sensor 8 (displacement flag 0) reports its
$ position relative to that origin, sensor 9 (flag 1) relative to the
$ global origin; both start with displacement 0. Its local x-axis is the
$ global z-axis and its y-axis the global x-axis, so the velocity reads
$ (2, 8, -4) and the displacement (2 t, 8 t, -4 t).
*TIME
$   t_end        sf
    1.0e-4       0.5
*OUTPUT
$  result     ascii      dump
    1.0e-3    2.0e-5    1.0e-3
*PART
"block"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.125, 0.0, 0.0
3, 0.125, 0.125, 0.0
4, 0.0, 0.125, 0.0
5, 0.0, 0.0, 0.125
6, 0.125, 0.0, 0.125
7, 0.125, 0.125, 0.125
8, 0.0, 0.125, 0.125
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_VELOCITY
6, 1, 8.0, -4.0, 2.0
*COORDINATE_SYSTEM_FIXED
"shifted"
         4       1.0       2.0       3.0
       0.0       0.0       1.0       1.0       0.0       0.0
*OUTPUT_SENSOR
8, 1, -2.9375, -0.9375, -1.9375, 0.0, 4, 0
*OUTPUT_SENSOR
9, 1, -2.9375, -0.9375, -1.9375, 0.0, 4, 1
*END
