*KEYWORD
$ An empty model in a unit system: ten steps of 1e-3 to t = 0.01.
*UNIT_SYSTEM
1
*TIME
      0.01       0.0       0.0     0.001
*END
