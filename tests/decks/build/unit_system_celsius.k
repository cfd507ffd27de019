*KEYWORD
*UNIT_SYSTEM
1, Celsius
*TIME
      0.01       0.0       0.0     0.001
*END
