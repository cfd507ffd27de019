*KEYWORD
*TIME
      0.01       0.0       0.0    -0.001
*END
