*KEYWORD
*TIME
      0.01       0.0    -1.e-6     0.001
*END
