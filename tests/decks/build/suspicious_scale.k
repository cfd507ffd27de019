*KEYWORD
*TIME
      0.01       1.2       0.0     0.001
*END
