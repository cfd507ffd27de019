*KEYWORD
$ Two massless nodes: node 1 moves along x at the prescribed velocity 2,
$ node 2 stays; the node history records node 1.
*TIME
$   t_end        sf    dt_min    dt_max
      0.01       0.0       0.0     0.001
*OUTPUT
     0.005     0.002
*CURVE
        42
0.0, 2.0
1.0, 2.0
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*BC_MOTION
0, 1
1, 1, 42
*OUTPUT_NODE
0, 1
*END
