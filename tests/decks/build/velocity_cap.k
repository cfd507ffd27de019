*KEYWORD
*TIME
      0.01       0.0       0.0     0.001
*VELOCITY_CAP
     100.0
*END
