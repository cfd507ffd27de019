*KEYWORD
*UNIT_SYSTEM
         1
*TIME
      0.01       0.0       0.0     0.001
*UNIT_SYSTEM
         2
*END
