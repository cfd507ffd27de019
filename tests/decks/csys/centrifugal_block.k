*KEYWORD
$ A very soft unit cube spun up by a centrifugal load at 10 rad/s about the
$ z axis (the x-axis of system 5). Its stresses stay negligible over the run,
$ so each node accelerates outwards at omega^2 r: node 2 at r = 1 reaches
$ vx = 100 t, node 3 at (1, 1) vx = vy = 100 t.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-3       0.5       0.0    1.0e-5
*OUTPUT
$  result     ascii      dump
    1.0e-3    2.0e-4    1.0e-3
*PART
"cube"
1, 1
*MAT_ELASTIC
1, 1000.0, 1.0, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
*CURVE
        42
0.0, 10.0
1.0, 10.0
*COORDINATE_SYSTEM_FIXED
"spin axis"
         5       0.0       0.0       0.0
       0.0       0.0       1.0       0.0       0.0       0.0
*LOAD_CENTRIFUGAL
$    type        id     curve      csys     start       end  reversed
         6         1        42         5       0.0       0.0         0
*OUTPUT_NODE
0, 2
*OUTPUT_NODE
0, 3
*END
