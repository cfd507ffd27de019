*KEYWORD
$ A nodal force on a node held in x by a prescribed motion.
*TIME
      0.01       0.0       0.0     0.001
*CURVE
        42
0.0, 1.0
1.0, 1.0
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*BC_MOTION
0, 1, 1
*LOAD_FORCE
0, 1, 1, 42, 5.0
*END
