*KEYWORD
$ Two free nodes under gravity along z: the load is built and the run
$ reaches its termination time.
*TIME
      0.01       0.0       0.0     0.001
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*LOAD_GRAVITY
3, 42
*END
