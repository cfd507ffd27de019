*KEYWORD
$ Node 17 moves along x at a velocity that falls from 2 to -1; its displacement
$ (kind 1) and the velocity of node 42 (kind 2) are recorded at every ASCII
$ time and exported as node_bc_motion.k at the end of the run.
*TIME
      0.01       0.0       0.0     0.001
*OUTPUT
     0.005     0.001
*CURVE
        42
0.0, 2.0
0.005, -1.0
1.0, -1.0
*NODE
17, 0.0, 0.0, 0.0
42, 1.0, 0.0, 0.0
*BC_MOTION
0, 17
1, 1, 42
*OUTPUT_NODE
0, 17, 1
0, 42, 2
*END
