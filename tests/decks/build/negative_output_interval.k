*KEYWORD
*TIME
      0.01       0.0       0.0     0.001
*OUTPUT
     0.001   -0.0001
*END
