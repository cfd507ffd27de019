*KEYWORD
$ The exported motions prescribed again: node 17 must follow the recorded
$ displacement.
*TIME
      0.01       0.0       0.0     0.001
*OUTPUT
     0.005     0.001
*NODE
17, 0.0, 0.0, 0.0
42, 1.0, 0.0, 0.0
*INCLUDE
node_bc_motion.k
*OUTPUT_NODE
0, 17
*END
