*KEYWORD
*TIME
      0.01       0.0       0.0     0.001
*TIME
      0.02       0.0       0.0     0.001
*END
